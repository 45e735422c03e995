// One export through the real program, timed from outside.
#include "ProgramRun.h"

// psapi.h needs windows.h first.
#include <psapi.h>

#include <string_view>

#include "Seconds.h"
#include "support/ProgramWindows.h"
#include "support/WindowText.h"
#include "win/Handles.h"

namespace {

// A dialog the program created after the chooser's OK: the notice, once it shows. Windows tells
// of each window made (an out-of-context event hook, which costs the program nothing); the hook
// watches every process, since Wine delivers none when it is given one.
struct Watch {
  DWORD processId = 0;
  bool armed = false;
  HWND created = nullptr;
};
Watch watch;

void CALLBACK onWindowCreated(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
  if (!watch.armed || watch.created || window == nullptr || object != OBJID_WINDOW) return;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (process == watch.processId && std::string_view(className) == "#32770") watch.created = window;
}

struct HookRemover {
  void operator()(HWINEVENTHOOK hook) const { UnhookWinEvent(hook); }
};

void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Waits for `ready`, answering this thread's messages, at most `limitMs`; false when it ran out.
template <typename Ready>
bool waitFor(DWORD limitMs, HANDLE process, Ready ready) {
  const DWORD start = GetTickCount();
  while (!ready()) {
    if (GetTickCount() - start > limitMs || WaitForSingleObject(process, 0) == WAIT_OBJECT_0)
      return false;
    MsgWaitForMultipleObjects(1, &process, FALSE, 20, QS_ALLINPUT);
    pumpMessages();
  }
  return true;
}

}  // namespace

ProgramRun runProgram(const std::wstring& program, const std::wstring& book,
                      const std::wstring& folder, DWORD choosingMs) {
  ProgramRun run;
  watch = Watch();
  const std::unique_ptr<std::remove_pointer_t<HWINEVENTHOOK>, HookRemover> hook(
      SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, &onWindowCreated, 0, 0,
                      WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring commandLine = L"\"" + program + L"\" \"" + book + L"\"";
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &started))
    return run;
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  watch.processId = started.dwProcessId;

  // The window shows with the book already dropped on it: from then on the user waits. Both
  // are looked for every few milliseconds, closer than the 20 ms of waitFor().
  HWND chooser = nullptr;
  double windowAt = -1;
  const DWORD startedAt = GetTickCount();
  while (!(chooser = findProgramDialog(started.dwProcessId, true)) &&
         WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT &&
         GetTickCount() - startedAt < 600000) {
    if (windowAt < 0 && findProgramWindow(started.dwProcessId)) windowAt = seconds();
    pumpMessages();
    Sleep(2);
  }
  if (chooser) {
    if (windowAt < 0) windowAt = seconds();
    run.toChooser = seconds() - windowAt;
    const DWORD shown = GetTickCount();
    if (!selectFolderInChooser(started.dwProcessId, chooser, folder)) {
      // Cancelled, the export ends without a word and the window can close.
      PostMessageW(chooser, WM_COMMAND, IDCANCEL, 0);
    } else {
      waitFor(choosingMs, process.get(), [&] { return GetTickCount() - shown >= choosingMs; });

      watch.armed = true;
      PostMessageW(chooser, WM_COMMAND, IDOK, 0);
      const double chosenAt = seconds();
      // The notice is seen the moment it is made visible; without the hook's word, by looking
      // for it every 20 ms.
      HWND notice = nullptr;
      waitFor(600000, process.get(), [&] {
        if (watch.created) {
          const DWORD made = GetTickCount();
          while (IsWindow(watch.created) && !IsWindowVisible(watch.created) &&
                 GetTickCount() - made < 1000)
            Sleep(0);
          if (IsWindowVisible(watch.created) && GetDlgItem(watch.created, 0xFFFF))
            notice = watch.created;
          watch.created = nullptr;
        }
        if (!notice) notice = findProgramDialog(started.dwProcessId, false);
        return notice != nullptr;
      });
      if (notice) {
        run.seconds = seconds() - chosenAt;
        run.wait = seconds() - windowAt;
        run.notice = windowText(GetDlgItem(notice, 0xFFFF));
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.get(), &counters, sizeof counters))
          run.peakWorkingSet = counters.PeakWorkingSetSize;
        PostMessageW(notice, WM_COMMAND, IDOK, 0);
      }
    }
  }
  // The program tidies up and goes once its window is closed; ended by its own handle if not.
  if (const HWND window = findProgramWindow(started.dwProcessId))
    PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 10000);
    run.seconds = -1;
  }
  return run;
}

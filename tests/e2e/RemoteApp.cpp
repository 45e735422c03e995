// Drives a running Vellumix.exe from outside, as a person would.
#include "e2e/RemoteApp.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <ole2.h>

#include "support/ProgramWindows.h"
#include "support/TestDataObject.h"
#include "support/WindowText.h"

namespace {

// Builds one SendInput batch: every key goes down in the order given, then comes up in reverse.
// For {VK_CONTROL, 'O'} that is Ctrl down, O down, O up, Ctrl up, so the keys act as a chord.
void sendKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    inputs.push_back(down);
  }
  for (auto it = keys.end(); it != keys.begin();) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *--it;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
  }
  // A single call puts the whole batch in as one unbroken series, with no other input between the
  // events.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Drops at once when the target accepts, gives up when it has not after a while.
class DropSource final : public IDropSource {
 public:
  // Only IUnknown and IDropSource are answered; any other interface gets nullptr and
  // E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
      *object = static_cast<IDropSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the caller's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // The drag loop calls this repeatedly. Escape, or more than 3000 ms since construction, cancels
  // the drag, so a refusing target ends it and dropFiles returns DROPEFFECT_NONE. The unsigned
  // subtraction stays correct when the tick count wraps.
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
    if (escape || GetTickCount() - start_ > 3000) return DRAGDROP_S_CANCEL;
    return accepted_ ? DRAGDROP_S_DROP : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    // The target's chosen effect reaches this method, so any effect other than none marks the drop
    // as accepted for the next QueryContinueDrag.
    if (effect != DROPEFFECT_NONE) accepted_ = true;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  // Set at construction, so the 3-second limit runs from the moment dropFiles creates the source.
  DWORD start_ = GetTickCount();
  bool accepted_ = false;
};

}  // namespace

// Polls every 20 ms, and ready runs at least once. On timeout it records a non-fatal failure
// naming the step and returns false, so a caller may carry on or return early.
bool waitFor(const char* step, DWORD timeoutMs, const std::function<bool()>& ready) {
  const DWORD start = GetTickCount();
  while (!ready()) {
    if (GetTickCount() - start > timeoutMs) {
      ADD_FAILURE() << "step timed out after " << timeoutMs << " ms: " << step;
      return false;
    }
    Sleep(20);
  }
  return true;
}

RemoteApp::RemoteApp(const std::wstring& exePath, const std::wstring& arguments) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW passes the whole command line as the program's arguments, so it starts with the
  // quoted exe path, and the arguments must begin with a space.
  std::wstring commandLine = L"\"" + exePath + L"\"" + arguments;
  // commandLine.data() is used because CreateProcessW needs a writable buffer.
  if (!CreateProcessW(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process_)) {
    ADD_FAILURE() << "step failed: start Vellumix.exe (error " << GetLastError() << ")";
    return;
  }
  // window_ is written on every poll and holds the window once findProgramWindow finds one for the
  // new process.
  waitFor("the main window appears", 20000, [this] {
    window_ = findProgramWindow(process_.dwProcessId);
    return window_ != nullptr;
  });
}

// A program still running at destruction is ended with exit code 99; its handles are closed in
// either case.
RemoteApp::~RemoteApp() {
  if (process_.hProcess) {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

// Keys sent with SendInput go to the foreground window, so the window is brought forward first.
// The pause gives the menu time to open before the next keys.
void RemoteApp::openMenu(char menuKey) {
  SetForegroundWindow(window_);
  waitFor("the window is in front", 3000, [this] { return GetForegroundWindow() == window_; });
  sendKeys({VK_MENU, static_cast<WORD>(menuKey)});
  Sleep(300);
}

void RemoteApp::pressKeys(std::initializer_list<WORD> keys) {
  SetForegroundWindow(window_);
  waitFor("the window is in front", 3000, [this] { return GetForegroundWindow() == window_; });
  sendKeys(keys);
  Sleep(300);
}

// Escape is sent twice, once for the open menu and once for the menu bar left highlighted after
// it.
void RemoteApp::closeMenu() {
  sendKeys({VK_ESCAPE});
  sendKeys({VK_ESCAPE});
  Sleep(200);
}

// The item key is sent without Alt, into the menu that openMenu has just opened.
void RemoteApp::chooseMenuItem(char menuKey, char itemKey) {
  openMenu(menuKey);
  sendKeys({static_cast<WORD>(itemKey)});
  Sleep(300);
}

// The cursor is placed at the window's centre so that the drag happens over the main window.
// DoDragDrop blocks until DropSource drops or cancels, and the returned effect is DROPEFFECT_NONE
// when the target refused or the time ran out.
DWORD RemoteApp::dropFiles(const std::vector<std::wstring>& paths) {
  RECT rect{};
  GetWindowRect(window_, &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  IDataObject* data = TestDataObject::files(paths);
  DropSource source;
  DWORD effect = DROPEFFECT_NONE;
  DoDragDrop(data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
  data->Release();
  return effect;
}

HWND RemoteApp::findDialog(bool chooser) const {
  return findProgramDialog(process_.dwProcessId, chooser);
}

bool RemoteApp::folderChooserShown() { return findDialog(true) != nullptr; }

// With no folder, IDCANCEL is posted. Otherwise the folder is selected before IDOK, and a failed
// selection returns through ASSERT_TRUE without pressing OK. Each path then waits for the chooser
// to go.
void RemoteApp::answerFolderChooser(const std::optional<std::wstring>& folder) {
  HWND dialog = nullptr;
  if (!waitFor("the folder chooser appears", 20000,
               [&] { return (dialog = findDialog(true)) != nullptr; }))
    return;
  if (!folder) {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    waitFor("the folder chooser closes", 10000, [&] { return findDialog(true) == nullptr; });
    return;
  }
  const bool selected = selectFolderInChooser(process_.dwProcessId, dialog, *folder);
  ASSERT_TRUE(selected) << "step failed: select the export folder in the chooser";
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  waitFor("the folder chooser closes", 10000, [&] { return findDialog(true) == nullptr; });
}

// Unlike waitFor, this records no failure when time runs out, so a test can use it to check that
// no notice appears.
bool RemoteApp::noticeWithin(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    if (findDialog(false)) return true;
    Sleep(20);
  }
  return false;
}

ShownNotice RemoteApp::takeNotice(DWORD timeoutMs, int answer) {
  HWND box = nullptr;
  if (!waitFor("a notice appears", timeoutMs, [&] { return (box = findDialog(false)) != nullptr; }))
    return {};
  // The title and text are read before answering, since the box closes once the answer is posted.
  ShownNotice notice{windowText(box), windowText(GetDlgItem(box, 0xFFFF))};
  // The answer is posted as a command id, for example IDYES to agree to a question. When no notice
  // appears, an empty ShownNotice is returned instead.
  PostMessageW(box, WM_COMMAND, answer, 0);
  waitFor("the notice closes", 10000, [&] { return !IsWindow(box) || !IsWindowVisible(box); });
  return notice;
}

// Returns -1 when no progress bar is visible. Otherwise it gives the position as a percent of the
// upper limit: position 30 with limit 200 gives 15, and a limit of 0 gives 0. The timeouts keep a
// hung program from blocking the test.
int RemoteApp::progressPercent() const {
  const HWND bar = FindWindowExW(window_, nullptr, PROGRESS_CLASSW, nullptr);
  if (bar == nullptr || !IsWindowVisible(bar)) return -1;
  DWORD_PTR position = 0;
  DWORD_PTR high = 0;
  SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 2000, &position);
  SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, 2000, &high);
  return high ? static_cast<int>(position * 100 / high) : 0;
}

void RemoteApp::kill() {
  TerminateProcess(process_.hProcess, 99);
  WaitForSingleObject(process_.hProcess, 10000);
}

// Returns 99 when the program has not ended within 10 s, which fails tests that expect 0;
// otherwise it returns the program's own exit code.
DWORD RemoteApp::close() {
  PostMessageW(window_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "step timed out: the program ends after its window is closed";
    return 99;
  }
  DWORD exitCode = 99;
  GetExitCodeProcess(process_.hProcess, &exitCode);
  return exitCode;
}

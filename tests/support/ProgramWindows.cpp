// The windows of a running Vellumix.exe, found and answered from another process.
#include "support/ProgramWindows.h"

#include <shlobj.h>

#include <functional>
#include <string_view>

#include "app/MainWindow.h"
#include "win/Handles.h"

namespace {

HWND findTree(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
  for (HWND child = FindWindowExA(dialog, nullptr, nullptr, nullptr); !tree && child;
       child = FindWindowExA(dialog, child, nullptr, nullptr))
    tree = FindWindowExA(child, nullptr, "SysTreeView32", nullptr);
  return tree;
}

struct WindowSearch {
  DWORD processId;
  const std::function<bool(HWND)>& wanted;
  HWND found;
};

BOOL CALLBACK considerWindow(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search.processId || !IsWindowVisible(window) || !search.wanted(window))
    return TRUE;
  search.found = window;
  return FALSE;
}

// The first visible top-level window of the process that `wanted` takes; null when none.
HWND findVisibleWindow(DWORD processId, const std::function<bool(HWND)>& wanted) {
  WindowSearch search{processId, wanted, nullptr};
  EnumWindows(&considerWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

HWND findProgramWindow(DWORD processId) {
  return findVisibleWindow(processId, [](HWND window) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    return std::wstring_view(className) == MainWindow::kClassName;
  });
}

HWND findProgramDialog(DWORD processId, bool chooser) {
  return findVisibleWindow(processId, [chooser](HWND window) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (std::string_view(className) != "#32770") return false;
    const bool isChooser = findTree(window) != nullptr;
    return isChooser == chooser && (isChooser || GetDlgItem(window, 0xFFFF) != nullptr);
  });
}

bool selectFolderInChooser(DWORD processId, HWND dialog, const std::wstring& folder) {
  // The path is read in the program's own memory.
  const UniqueHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
  const size_t bytes = (folder.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process.get(), nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  if (remote == nullptr) return false;
  WriteProcessMemory(process.get(), remote, folder.c_str(), bytes, nullptr);
  // The chooser shows the selected folder's name in its edit box.
  std::wstring leaf = folder;
  while (leaf.size() > 3 && leaf.back() == L'\\') leaf.pop_back();
  leaf = leaf.substr(leaf.rfind(L'\\') + 1);
  const HWND edit = FindWindowExA(dialog, nullptr, "Edit", nullptr);
  bool selected = false;
  for (int attempt = 0; attempt < 30 && !selected && edit; ++attempt) {
    SendMessageTimeoutW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(remote),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    Sleep(100);
    wchar_t name[MAX_PATH] = {};
    SendMessageTimeoutW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(name),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    selected = _wcsicmp(leaf.c_str(), name) == 0;
  }
  VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
  return selected;
}

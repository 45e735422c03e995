// The windows of a running Vellumix.exe, found and answered from another process.
#include "support/ProgramWindows.h"

#include <shlobj.h>

#include <string_view>

#include "app/MainWindow.h"
#include "win/Handles.h"

namespace {

struct DialogSearch {
  DWORD processId;
  bool chooser;
  HWND found;
};

HWND findTree(HWND dialog) {
  HWND tree = FindWindowExA(dialog, nullptr, "SysTreeView32", nullptr);
  for (HWND child = FindWindowExA(dialog, nullptr, nullptr, nullptr); !tree && child;
       child = FindWindowExA(dialog, child, nullptr, nullptr))
    tree = FindWindowExA(child, nullptr, "SysTreeView32", nullptr);
  return tree;
}

BOOL CALLBACK considerDialog(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<DialogSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (process != search.processId || std::string_view(className) != "#32770" ||
      !IsWindowVisible(window))
    return TRUE;
  const bool isChooser = findTree(window) != nullptr;
  if (isChooser != search.chooser || (!isChooser && !GetDlgItem(window, 0xFFFF))) return TRUE;
  search.found = window;
  return FALSE;
}

struct MainWindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK considerMainWindow(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<MainWindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (process == search.processId && std::wstring_view(className) == MainWindow::kClassName &&
      IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND findProgramWindow(DWORD processId) {
  MainWindowSearch search{processId, nullptr};
  EnumWindows(&considerMainWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND findProgramDialog(DWORD processId, bool chooser) {
  DialogSearch search{processId, chooser, nullptr};
  EnumWindows(&considerDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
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

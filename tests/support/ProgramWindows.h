// The windows of a running Vellumix.exe, found and answered from another process: its main
// window, the folder chooser and the notices. For the end-to-end tests and the benchmark.
#pragma once

#include <windows.h>

#include <string>

// The program's visible main window; null when there is none.
HWND findProgramWindow(DWORD processId);
// A visible dialog of the program: the folder chooser (`chooser`), or else a notice (a message
// box, with its text); null when there is none.
HWND findProgramDialog(DWORD processId, bool chooser);
// Selects `folder` in the program's folder chooser `dialog`, with its own memory for the path;
// true once the chooser shows it selected. Nothing is pressed.
bool selectFolderInChooser(DWORD processId, HWND dialog, const std::wstring& folder);

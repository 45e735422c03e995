// One export through the real program, as a user makes it: Vellumix.exe started with the book
// on its command line, the folder chooser answered from outside after the user's time to choose,
// and the times from its window (the drop), and from the chooser's OK, to the final notice, which
// is seen as soon as it shows.
#pragma once

#include <windows.h>

#include <string>

struct ProgramRun {
  double seconds = -1;        // from the chooser's OK to the notice; negative when it failed
  double toChooser = -1;      // from the window's first showing, with the book, to the chooser's
  double wait = -1;           // from the window's first showing to the notice
  std::wstring notice;        // its text
  size_t peakWorkingSet = 0;  // the program's own, in bytes
};

// Exports `book` with `program` into `folder`, taking `choosingMs` to choose it.
ProgramRun runProgram(const std::wstring& program, const std::wstring& book,
                      const std::wstring& folder, DWORD choosingMs);

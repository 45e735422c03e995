// How far an export is, shown three ways: a bar over the lower part of the window's label, a
// line in the label, and the window's taskbar button.
#pragma once

#include <windows.h>
// shobjidl.h needs windows.h first.
#include <shobjidl.h>

#include <string>

#include "win/ComOwner.h"

class ProgressDisplay {
 public:
  // Makes the bar, hidden, a child of `window` above `label`.
  void create(HWND window, HWND label);
  HWND bar() const { return bar_; }
  // Places the bar for the window's client area at `dpi`.
  void layOut(const RECT& client, UINT dpi);
  // From the start of an export: the bar shows from its first article.
  void begin();
  // Back to the label alone, and no progress on the taskbar.
  void end();
  // Redraws what changed since the last call: `done` of `total` articles written.
  void show(int done, int total);
  // The same while a packed book is unpacked: `permille` thousandths done.
  void showUnpacking(int permille);

 private:
  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND bar_ = nullptr;
  ComOwner<ITaskbarList3> taskbar_;  // where Windows has it, made at the first export
  bool taskbarLookedUp_ = false;
  // Shows the bar at `done` of `total` with `text` in the label, unless that is shown already.
  void draw(int done, int total, bool unpacking, const std::wstring& text);

  int shownDone_ = -1;  // -1: nothing shown since begin()
  int shownTotal_ = -1;
  bool shownUnpacking_ = false;
};

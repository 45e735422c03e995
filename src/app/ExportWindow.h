// What an export's user interface needs of the window it runs under; the main window answers it.
#pragma once

#include <windows.h>

#include <functional>

#include "export/ExportUi.h"

class ExportWindow {
 public:
  // The window: the owner of the export's dialogs and notices, and where its progress goes.
  virtual HWND handle() const = 0;
  // Runs `task` on the window's thread and returns when it has run: at once on that thread,
  // otherwise once the window takes the call. False when the window is gone.
  virtual bool runOnWindowThread(const std::function<void()>& task) = 0;
  // The options' check marks, as they are now; on the window's thread.
  virtual ExportOptions checkedOptions() const = 0;
  // While busy: the busy cursor and the progress display, and the menus and drops do nothing;
  // on the window's thread.
  virtual void setBusy(bool busy) = 0;
  // How far the export is, for the window to show a few times a second; from any thread, at next
  // to no cost.
  virtual void reportProgress(int done, int total) = 0;
  // How far the unpacking of a packed book is, in thousandths, as reportProgress().
  virtual void reportUnpacking(int permille) = 0;

 protected:
  ~ExportWindow() = default;
};

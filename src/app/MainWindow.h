// The program's one window: the large drop label, the Program and Options menus, the drop
// target that starts each export, and the export job it owns.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/DropTarget.h"
#include "app/ExportJob.h"
#include "app/ExportWindow.h"
#include "app/MenuTable.h"
#include "app/ProgressDisplay.h"
#include "win/ComOwner.h"
#include "win/GdiOwners.h"

class MainWindow : public ExportWindow {
 public:
  static constexpr const wchar_t* kClassName = L"VellumixMainWindow";

  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates and shows the window; false when Windows refuses.
  bool create(int showCommand);
  HWND handle() const override { return window_; }
  HWND label() const { return label_; }
  HFONT labelFont() const { return font_.get(); }
  DropTarget& dropTarget() { return *dropTarget_; }
  // Runs the export of a dropped text, on the export's own thread.
  void setExportRunner(ExportJob::Runner runner) { runExport_ = std::move(runner); }
  // A drop, or a path opened otherwise: its export starts once the window gets to it. False,
  // and nothing happens, while an export is under way.
  bool startExport(std::wstring dropped);
  // From a drop taken to the end of its export.
  bool exportUnderWay() const { return exporting_; }

  bool isChecked(Command item) const;
  void setChecked(Command item, bool checked);
  HWND progressBar() const { return progress_.bar(); }

  // What an export asks of the window (see ExportWindow). When busy ends, the window returns to
  // its label; progress is shown in the window and on the taskbar button.
  bool runOnWindowThread(const std::function<void()>& task) override;
  ExportOptions checkedOptions() const override;
  void setBusy(bool busy) override;
  void reportProgress(int done, int total) override;
  void reportUnpacking(int permille) override;

  // Hands a web address to the shell.
  static void openUrl(const wchar_t* url);

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // No value: the message goes on to DefWindowProcW.
  std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCreate();
  void onCommand(Command command);
  std::optional<LRESULT> onClose();
  // Asks whether to stop the export under way, and stops it on Yes.
  void askToStop();
  // Stops the export and waits for it (see ExportJob::stop), then ends it.
  void stopExport(bool tellUser, DWORD limitMs = INFINITE);
  // Once the export's thread has ended: the window takes drops again.
  void endExport();
  void onEndSession(bool ending);
  void onDpiChanged(UINT dpi, const RECT& suggested);
  void onSize();
  void showReportedProgress();
  HBRUSH onLabelColours(HDC dc);
  std::optional<LRESULT> onSetCursor();
  void onStartExport();
  void onDestroy();
  void applyDpi(UINT dpi);
  void layOutChildren();
  bool onWindowThread() const;

  HWND window_ = nullptr;
  HWND label_ = nullptr;
  ProgressDisplay progress_;
  UINT dpi_ = 96;
  UniqueFont font_;
  ComOwner<DropTarget> dropTarget_;
  ExportJob::Runner runExport_;
  std::wstring pendingDrop_;  // taken, its export not yet started
  std::unique_ptr<ExportJob> job_;
  bool busy_ = false;
  bool exporting_ = false;     // from a drop taken to the end of its export
  bool stoppingJob_ = false;   // within stopExport()
  bool askingToStop_ = false;  // the question is showing
  // The latest progress reported by the export's thread, 0 before the first: done in the low
  // half, total in the high, so that the two are read together; the top bits say that it was
  // reported and whether it is the unpacking's.
  std::atomic<std::uint64_t> reportedProgress_ = 0;
};

// The export engine's user interface on the real window, dialogs and notices. The engine runs
// on an export's own thread: what it asks of the window is done on the window's thread, and its
// progress is posted there.
#pragma once

#include <atomic>
#include <stop_token>

#include "app/ExportNotices.h"
#include "app/ExportWindow.h"
#include "export/ExportUi.h"

class AppUi : public ExportUi {
 public:
  // `stop` is the export's: once it is requested, the folder is not asked for.
  AppUi(ExportWindow& window, std::stop_token stop) : window_(window), stop_(std::move(stop)) {}

  ExportOptions options() override;
  std::optional<std::wstring> chooseExportFolder() override;
  void reportFailed(ExportError why) override;
  void reportFinished(const ExportFailures& failures, const ExportChanges& changes) override;
  void reportStopped(int written, int total) override;
  void setBusy(bool busy) override;
  void showProgress(int done, int total) override;
  void showUnpacking(std::uint64_t done, std::uint64_t total) override;

  // Every later notice is withheld (Windows is ending the session).
  void withholdNotices() { quiet_ = true; }
  // The export has come to its end (its last notice is showing or shown, or the folder choice
  // was cancelled): all that is left is tidying up, which nobody needs to be asked about.
  bool outcomeReached() const { return outcomeReached_; }

 private:
  void show(const Notice& notice);

  ExportWindow& window_;
  const std::stop_token stop_;
  std::atomic<bool> quiet_ = false;
  std::atomic<bool> outcomeReached_ = false;
};

// The export engine's user interface on the real window, dialogs and notices.
#include "app/AppUi.h"

#include <algorithm>

#include "app/ExportNotices.h"
#include "app/FolderChooser.h"
#include "app/NoticeBox.h"
#include "app/UserTexts.h"

ExportOptions AppUi::options() {
  ExportOptions options;
  window_.runOnWindowThread([&] { options = window_.checkedOptions(); });
  return options;
}

std::optional<std::wstring> AppUi::chooseExportFolder() {
  std::optional<std::wstring> folder;
  window_.runOnWindowThread([&] {
    // Stopped before the choice (Windows ending the session): as if cancelled.
    if (!stop_.stop_requested())
      folder = chooseFolder(window_.handle(), texts::kChooseFolderPrompt);
  });
  if (!folder) outcomeReached_ = true;  // cancelled: the export ends without a word
  return folder;
}

void AppUi::show(const Notice& notice) {
  // Every notice is the export's last.
  outcomeReached_ = true;
  // The program's notices wait for the user: no time-out. A user who went on to another window
  // during a long export is shown that it ended by the taskbar button, flashing until they come
  // back.
  window_.runOnWindowThread([&] {
    if (quiet_) return;
    if (GetForegroundWindow() != window_.handle()) {
      FLASHWINFO flash{sizeof flash, window_.handle(), FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
      FlashWindowEx(&flash);
    }
    NoticeBox(notice.text, {notice.flags, notice.title, window_.handle(), -1});
  });
}

void AppUi::reportFailed(ExportError why) { show(noticeFor(why)); }

void AppUi::reportFinished(const ExportFailures& failures, const ExportChanges& changes) {
  show(noticeFor(failures, changes));
}

void AppUi::reportStopped(int written, int total) { show(noticeForStopped(written, total)); }

void AppUi::setBusy(bool busy) {
  window_.runOnWindowThread([&] { window_.setBusy(busy); });
}

void AppUi::showProgress(int done, int total) { window_.reportProgress(done, total); }

void AppUi::showUnpacking(std::uint64_t done, std::uint64_t total) {
  const double share = total ? static_cast<double>(std::min(done, total)) / total : 0.0;
  window_.reportUnpacking(static_cast<int>(share * 1000));
}

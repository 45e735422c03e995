// The engine's user interface for tests: answers the folder chooser as told and keeps every
// notice, worded as the app words it, and every state change in order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "app/ExportNotices.h"
#include "export/ExportUi.h"
#include "win/TextConversion.h"

// A notice is checked whole (text, title and icon) and printed readably when it differs.
inline bool operator==(const Notice& a, const Notice& b) {
  return a.text == b.text && a.title == b.title && a.flags == b.flags;
}
inline void PrintTo(const Notice& notice, std::ostream* out) {
  *out << "[" << wideToUtf8(notice.title) << "] " << wideToUtf8(notice.text) << " (flags 0x"
       << std::hex << notice.flags << std::dec << ")";
}

class RecordingUi : public ExportUi {
 public:
  ExportOptions exportOptions;
  std::optional<std::wstring> chosenFolder;  // no value: the user cancels
  std::vector<Notice> notices;
  // "options", "choose", "busy", "idle", "notice"
  std::vector<std::string> events;
  std::vector<std::pair<int, int>> progress;  // (done, total) as reported
  // (done, total) bytes of a packed book's unpacking, as reported
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unpacking;
  std::function<void()> duringExport;   // called at the first progress report
  std::function<void()> atProgress;     // called at each progress report, after it
  std::function<void()> atNotice;       // called as each notice is shown
  std::function<void()> whileChoosing;  // called before the chooser answers
  // The export's stop, as its job holds it: the engine is given stop.get_token().
  std::stop_source stop;
  std::function<bool()> stopWhen;  // asked at each call from the engine: true stops the export
  ExportChanges lastChanges;       // as the last finished export told them

  ExportOptions options() override {
    lookAtStop();
    events.push_back("options");
    return exportOptions;
  }
  std::optional<std::wstring> chooseExportFolder() override {
    lookAtStop();
    events.push_back("choose");
    if (whileChoosing) whileChoosing();
    return chosenFolder;
  }
  void reportFailed(ExportError why) override { record(noticeFor(why)); }
  void reportFinished(const ExportFailures& failures, const ExportChanges& changes) override {
    lastChanges = changes;
    record(noticeFor(failures, changes));
  }
  void reportStopped(int written, int total) override { record(noticeForStopped(written, total)); }
  void setBusy(bool busy) override {
    lookAtStop();
    events.push_back(busy ? "busy" : "idle");
  }
  void showProgress(int done, int total) override {
    lookAtStop();
    if (progress.empty() && duringExport) duringExport();
    progress.emplace_back(done, total);
    if (atProgress) atProgress();
  }
  void showUnpacking(std::uint64_t done, std::uint64_t total) override {
    lookAtStop();
    unpacking.emplace_back(done, total);
  }

 private:
  void lookAtStop() {
    if (stopWhen && stopWhen()) stop.request_stop();
  }
  void record(Notice notice) {
    if (atNotice) atNotice();
    events.push_back("notice");
    notices.push_back(std::move(notice));
  }
};

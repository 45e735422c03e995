// Writes the planned articles on a few threads, counting them in the order planned.
#include "export/ArticleWriters.h"

#include <algorithm>
#include <utility>

#include "export/NameRule.h"
#include "win/WideFileOps.h"

namespace {

// What the queue holds before the walk waits: enough to keep every writer busy while the walk
// reads on, little enough that a stop, which writes what is queued, stays quick.
constexpr size_t kQueuedBytes = 4 << 20;
constexpr size_t kQueuedArticles = 64;
// How far the writers may run ahead of the oldest article still being written, in bytes held
// until it is counted.
constexpr size_t kTakenBytes = 4 << 20;

}  // namespace

int ArticleWriters::defaultCount() {
  // Measured under Wine on two processors: two writers take 0.55 of one's time, four no less.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

ArticleWriters::ArticleWriters(int count, PlannedNames& names, ExportRecordWriter& record,
                               std::stop_token stop)
    : names_(names),
      record_(record),
      queue_({kQueuedArticles, kQueuedBytes}, std::move(stop),
             [this](const Queued& first) { return mayTake(first); }) {
  for (int i = 0; i < std::max(count, 1); ++i) threads_.emplace_back([this] { writeQueued(); });
}

ArticleWriters::~ArticleWriters() {
  queue_.close();
  for (auto& thread : threads_) thread.join();
}

bool ArticleWriters::add(PlannedArticle article) {
  const size_t size = article.content.size();
  if (!queue_.put({nextTicket_, std::move(article)}, size)) return false;
  ++nextTicket_;
  return true;
}

void ArticleWriters::finish(const std::function<void()>& onProgress) {
  for (;;) {
    const int shown = done_;
    bool allDone = false;
    queue_.waitUntil([&](const Queue::Held& queue) {
      allDone = queue.empty() && taken_.empty();
      return allDone || done_ != shown;
    });
    if (allDone) return;
    if (onProgress) onProgress();
  }
}

ExportFailures ArticleWriters::failures() {
  ExportFailures failures;
  queue_.update([&](Queue::Held&) { failures = failures_; });
  return failures;
}

bool ArticleWriters::mayTake(const Queued& first) const {
  if (rollBackPending_) return false;
  if (writing_ == 0) return true;
  if (oneAtATime_) return false;
  return takenBytes_ + first.article.content.size() <= kTakenBytes;
}

ArticleWriters::Changes ArticleWriters::takeChanges() {
  Changes changes;
  queue_.update([&](Queue::Held&) { changes = std::move(changes_); });
  return changes;
}

ArticleWriters::Outcome ArticleWriters::write(PlannedArticle& article, std::wstring& path,
                                              FileStamp& stamp, bool& moved) {
  for (;;) {
    path = joinPath(article.directory,
                    articleFileName(article.base, article.suffix, article.extension));
    if (article.move) {
      if (moveFile(article.move->from, path, article.replaces.has_value())) {
        stamp = article.move->stamp;
        moved = true;
        return Outcome::Written;
      }
      queue_.update([&](Queue::Held&) { changes_.notMoved.push_back(article.move->earlierFile); });
      article.move.reset();
      continue;
    }
    switch (article.replaces ? replaceFile(path, article.content, &stamp)
                             : writeNewFile(path, article.content, &stamp)) {
      case NewFileResult::Written:
        return Outcome::Written;
      case NewFileResult::DiskFull:
        return Outcome::NoRoom;
      case NewFileResult::Failed:
        return Outcome::Failed;
      case NewFileResult::AlreadyExists:
        // Another program made a file of that name since it was planned.
        article.suffix = names_.claimAnotherFileName(article.directory, article.base,
                                                     article.extension, article.suffix);
        break;
    }
  }
}

void ArticleWriters::writeQueued() {
  const auto onTaken = [this](const Queued& queued) {
    takenBytes_ += queued.article.content.size();
    ++writing_;
    taken_[queued.ticket];
  };
  while (std::optional<Queued> queued = queue_.take(onTaken)) {
    std::wstring path;
    FileStamp stamp;
    bool moved = false;
    if (!queued->article.hash) queued->article.hash = hashOf(queued->article.content);
    const Outcome outcome = write(queued->article, path, stamp, moved);
    queue_.update([&](Queue::Held& queue) {
      Taken& taken = taken_[queued->ticket];
      taken.article = std::move(queued->article);
      taken.outcome = outcome;
      taken.path = std::move(path);
      taken.stamp = stamp;
      taken.moved = moved;
      --writing_;
      if (outcome == Outcome::NoRoom && !oneAtATime_) {
        oneAtATime_ = true;
        rollBackPending_ = true;
      }
      if (rollBackPending_ && writing_ == 0) rollBackToFirstNoRoom(queue);
      countFinished();
    });
  }
}

void ArticleWriters::countFinished() {
  for (auto first = taken_.begin(); first != taken_.end() && first->first == nextCounted_;
       first = taken_.begin()) {
    Taken& taken = first->second;
    // Before a roll-back, an article that found no room is not final.
    if (taken.outcome == Outcome::Writing || (rollBackPending_ && taken.outcome == Outcome::NoRoom))
      return;
    const auto kept = keptThroughRollBack_.find(first->first);
    const PlannedArticle& article = taken.article;
    if (taken.outcome == Outcome::Written) {
      ++written_;
      record_.addFile(taken.path, taken.stamp, *article.hash);
      ++(taken.moved ? changes_.moved : article.replaces ? changes_.replaced : changes_.added);
    } else {
      failures_.addName(article.failureOrder, article.utf8Title);
      if (kept != keptThroughRollBack_.end())
        record_.addFile(kept->second.path, kept->second.stamp, kept->second.hash);
    }
    if (article.replaces && (taken.outcome == Outcome::Written || kept != keptThroughRollBack_.end()))
      changes_.replacedEarlier.push_back(*article.replaces);
    if (kept != keptThroughRollBack_.end()) keptThroughRollBack_.erase(kept);
    ++done_;
    takenBytes_ -= taken.article.content.size();
    taken_.erase(first);
    ++nextCounted_;
  }
}

// With several writers, an article that found the disk full may have lost the room to one
// planned after it. A single writer would have written it, and perhaps not the later one: so
// every article from the first that found no room on is undone and queued again, and from then
// on the writers take turns in order, whose outcome is a single writer's.
void ArticleWriters::rollBackToFirstNoRoom(Queue::Held& queue) {
  countFinished();  // everything before it is final
  for (auto last = taken_.rbegin(); last != taken_.rend(); ++last) {
    Taken& taken = last->second;
    if (taken.outcome == Outcome::Written) {
      // A move took no room, and a single writer would have made it too: it stands, and is
      // counted in its turn.
      if (taken.moved) continue;
      // A file that replaced an earlier export's is whole, and its old bytes are gone: it stays,
      // and is replaced again when its article's turn comes.
      if (taken.article.replaces) {
        keptThroughRollBack_.insert_or_assign(
            last->first, KeptFile{taken.path, taken.stamp, *taken.article.hash});
      } else {
        DeleteFileW(longPathForm(taken.path).c_str());
      }
    }
    const size_t size = taken.article.content.size();
    queue.putBack({last->first, std::move(taken.article)}, size);
  }
  std::erase_if(taken_, [](const auto& entry) { return !entry.second.moved; });
  takenBytes_ = 0;
  for (const auto& [ticket, taken] : taken_) takenBytes_ += taken.article.content.size();
  rollBackPending_ = false;
}

// Writes the planned articles on a few threads, counting them in the order planned.
#include "export/ArticleWriters.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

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
constexpr auto kWaitStep = std::chrono::milliseconds(50);

}  // namespace

int ArticleWriters::defaultCount() {
  // Measured under Wine on two processors: two writers take 0.55 of one's time, four no less.
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

ArticleWriters::ArticleWriters(int count) {
  for (int i = 0; i < std::max(count, 1); ++i) threads_.emplace_back([this] { writeQueued(); });
}

ArticleWriters::~ArticleWriters() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  workChanged_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool ArticleWriters::add(PlannedArticle article, const std::function<bool()>& keepWaiting) {
  std::unique_lock lock(mutex_);
  const size_t size = article.content.size();
  const auto room = [&] {
    return queued_.empty() ||
           (queued_.size() < kQueuedArticles && queuedBytes_ + size <= kQueuedBytes);
  };
  while (!workDone_.wait_for(lock, kWaitStep, room)) {
    lock.unlock();
    if (!keepWaiting()) return false;
    lock.lock();
  }
  queuedBytes_ += size;
  queued_.emplace_back(nextTicket_++, std::move(article));
  lock.unlock();
  workChanged_.notify_one();
  return true;
}

void ArticleWriters::finish(const std::function<void()>& whileWaiting) {
  std::unique_lock lock(mutex_);
  while (
      !workDone_.wait_for(lock, kWaitStep, [this] { return queued_.empty() && taken_.empty(); })) {
    lock.unlock();
    whileWaiting();
    lock.lock();
  }
}

int ArticleWriters::done() const {
  const std::lock_guard lock(mutex_);
  return done_;
}

int ArticleWriters::written() const {
  const std::lock_guard lock(mutex_);
  return written_;
}

std::vector<std::pair<size_t, std::string>> ArticleWriters::failures() const {
  const std::lock_guard lock(mutex_);
  return failures_;
}

bool ArticleWriters::mayTake() const {
  if (queued_.empty() || rollBackPending_) return false;
  if (taken_.empty()) return true;
  if (oneAtATime_) return false;
  return takenBytes_ + queued_.front().second.content.size() <= kTakenBytes;
}

void ArticleWriters::writeQueued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workChanged_.wait(lock, [this] { return mayTake() || (closing_ && queued_.empty()); });
    if (!mayTake()) return;
    auto [ticket, article] = std::move(queued_.front());
    queued_.pop_front();
    queuedBytes_ -= article.content.size();
    takenBytes_ += article.content.size();
    ++writing_;
    Taken& taken = taken_[ticket];
    lock.unlock();
    workDone_.notify_all();  // room in the queue

    // The first free name from the planned one on: another program may have taken it meanwhile.
    Outcome outcome = Outcome::Failed;
    std::wstring path;
    for (int suffix = article.suffix;; ++suffix) {
      path = joinPath(article.directory, articleFileName(article.base, suffix, article.extension));
      const NewFileResult result = writeNewFile(path, article.content);
      if (result == NewFileResult::AlreadyExists) continue;
      outcome = result == NewFileResult::Written    ? Outcome::Written
                : result == NewFileResult::DiskFull ? Outcome::NoRoom
                                                    : Outcome::Failed;
      break;
    }

    lock.lock();
    taken.article = std::move(article);
    taken.outcome = outcome;
    taken.path = std::move(path);
    --writing_;
    if (outcome == Outcome::NoRoom && !oneAtATime_) {
      oneAtATime_ = true;
      rollBackPending_ = true;
    }
    if (rollBackPending_ && writing_ == 0) rollBackToFirstNoRoom();
    countFinished();
    workChanged_.notify_all();
    workDone_.notify_all();
  }
}

void ArticleWriters::countFinished() {
  for (auto first = taken_.begin(); first != taken_.end() && first->first == nextCounted_;
       first = taken_.begin()) {
    Taken& taken = first->second;
    // Before a roll-back, an article that found no room is not final.
    if (taken.outcome == Outcome::Writing || (rollBackPending_ && taken.outcome == Outcome::NoRoom))
      return;
    ++done_;
    if (taken.outcome == Outcome::Written)
      ++written_;
    else
      failures_.emplace_back(taken.article.failureOrder, std::move(taken.article.utf8Title));
    takenBytes_ -= taken.article.content.size();
    taken_.erase(first);
    ++nextCounted_;
  }
}

// With several writers, an article that found the disk full may have lost the room to one
// planned after it. A single writer would have written it, and perhaps not the later one: so
// every article from the first that found no room on is undone and queued again, and from then
// on the writers take turns in order, whose outcome is a single writer's.
void ArticleWriters::rollBackToFirstNoRoom() {
  countFinished();  // everything before it is final
  for (auto last = taken_.rbegin(); last != taken_.rend(); ++last) {
    Taken& taken = last->second;
    if (taken.outcome == Outcome::Written) DeleteFileW(longPathForm(taken.path).c_str());
    queuedBytes_ += taken.article.content.size();
    queued_.emplace_front(last->first, std::move(taken.article));
  }
  taken_.clear();
  takenBytes_ = 0;
  rollBackPending_ = false;
}

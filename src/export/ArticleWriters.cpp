// Writes the planned articles on a few threads, counting them in the order planned.
#include "export/ArticleWriters.h"

#include <algorithm>
#include <utility>

#include "export/NameRule.h"
#include "win/SlimLock.h"
#include "win/WideFileOps.h"

namespace {

// What the queue holds before the walk waits: enough to keep every writer busy while the walk
// reads on, little enough that a stop, which writes what is queued, stays quick.
constexpr size_t kQueuedBytes = 4 << 20;
constexpr size_t kQueuedArticles = 64;
// How far the writers may run ahead of the oldest article still being written, in bytes held
// until it is counted.
constexpr size_t kTakenBytes = 4 << 20;
constexpr DWORD kWaitStepMs = 50;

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
    const ExclusiveLock lock(lock_);
    closing_ = true;
  }
  WakeAllConditionVariable(&workChanged_);
  for (auto& thread : threads_) thread.join();
}

bool ArticleWriters::waitForWriters(DWORD milliseconds) {
  walkWaiting_ = true;
  return SleepConditionVariableSRW(&workDone_, &lock_, milliseconds, 0) != FALSE;
}

void ArticleWriters::wakeWalk() {
  if (std::exchange(walkWaiting_, false)) WakeConditionVariable(&workDone_);
}

bool ArticleWriters::add(PlannedArticle article, const std::function<bool()>& keepWaiting) {
  const size_t size = article.content.size();
  bool wakeWriter = false;
  {
    const ExclusiveLock lock(lock_);
    const auto room = [&] {
      return queued_.empty() ||
             (queued_.size() < kQueuedArticles && queuedBytes_ + size <= kQueuedBytes);
    };
    while (!room()) {
      if (waitForWriters(kWaitStepMs) || room()) continue;
      ReleaseSRWLockExclusive(&lock_);
      const bool goOn = keepWaiting();
      AcquireSRWLockExclusive(&lock_);
      if (!goOn) return false;
    }
    queuedBytes_ += size;
    queued_.emplace_back(nextTicket_++, std::move(article));
    wakeWriter = writersWaiting_ > 0 && mayTake();
  }
  if (wakeWriter) WakeConditionVariable(&workChanged_);
  return true;
}

void ArticleWriters::finish(const std::function<void()>& whileWaiting) {
  const ExclusiveLock lock(lock_);
  while (!queued_.empty() || !taken_.empty()) {
    if (waitForWriters(kWaitStepMs)) continue;
    ReleaseSRWLockExclusive(&lock_);
    whileWaiting();
    AcquireSRWLockExclusive(&lock_);
  }
}

int ArticleWriters::unlistedFailures() const {
  const ExclusiveLock lock(lock_);
  return unlistedFailures_;
}

int ArticleWriters::done() const { return done_; }

int ArticleWriters::written() const { return written_; }

std::vector<std::pair<size_t, std::string>> ArticleWriters::failures() const {
  const ExclusiveLock lock(lock_);
  return failures_;
}

bool ArticleWriters::mayTake() const {
  if (queued_.empty() || rollBackPending_) return false;
  if (taken_.empty()) return true;
  if (oneAtATime_) return false;
  return takenBytes_ + queued_.front().second.content.size() <= kTakenBytes;
}

void ArticleWriters::writeQueued() {
  AcquireSRWLockExclusive(&lock_);
  for (;;) {
    while (!mayTake() && !(closing_ && queued_.empty())) {
      ++writersWaiting_;
      SleepConditionVariableSRW(&workChanged_, &lock_, INFINITE, 0);
      --writersWaiting_;
    }
    if (!mayTake()) break;
    auto [ticket, article] = std::move(queued_.front());
    queued_.pop_front();
    queuedBytes_ -= article.content.size();
    takenBytes_ += article.content.size();
    ++writing_;
    Taken& taken = taken_[ticket];
    wakeWalk();  // room in the queue
    const bool wakeWriter = writersWaiting_ > 0 && mayTake();
    ReleaseSRWLockExclusive(&lock_);
    if (wakeWriter) WakeConditionVariable(&workChanged_);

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

    AcquireSRWLockExclusive(&lock_);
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
    wakeWalk();
    // What is counted makes room for the writers that wait for the oldest article.
    if (writersWaiting_ > 0 && mayTake()) WakeAllConditionVariable(&workChanged_);
  }
  ReleaseSRWLockExclusive(&lock_);
}

void ArticleWriters::countFinished() {
  for (auto first = taken_.begin(); first != taken_.end() && first->first == nextCounted_;
       first = taken_.begin()) {
    Taken& taken = first->second;
    // Before a roll-back, an article that found no room is not final.
    if (taken.outcome == Outcome::Writing || (rollBackPending_ && taken.outcome == Outcome::NoRoom))
      return;
    if (taken.outcome == Outcome::Written)
      ++written_;
    else if (failures_.size() > ExportFailures::kListed)
      ++unlistedFailures_;
    else
      failures_.emplace_back(taken.article.failureOrder, std::move(taken.article.utf8Title));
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

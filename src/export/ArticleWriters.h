// Writes the articles the walk plans, on a few threads of their own: creating a file is a round
// trip through the file system and whatever watches it (a virus scanner above all), and a few
// such trips at once take hardly longer than one. The walk decides every name; the writers
// create and write, and what they did is counted in the order the walk planned it.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "export/ExportUi.h"

struct PlannedArticle {
  std::wstring directory;
  std::wstring base;            // the file name before its suffix and extension
  std::wstring_view extension;  // L".txt" or L".md"
  int suffix = -1;              // the first suffix to try, as articleFileName takes it
  std::string content;
  size_t failureOrder = 0;  // its place among the export's failures
  std::string utf8Title;    // how a failure names it
};

class ArticleWriters {
 public:
  // As many writers as suit this machine: one per processor, at least 2 and at most 4.
  static int defaultCount();

  explicit ArticleWriters(int count);
  // Writes whatever is still queued, then ends the threads.
  ~ArticleWriters();
  ArticleWriters(const ArticleWriters&) = delete;
  ArticleWriters& operator=(const ArticleWriters&) = delete;

  // Queues `article`, first waiting while the queue is full (a few megabytes or a few dozen
  // articles; a larger article goes alone). While it waits, `keepWaiting` is called every 50 ms
  // and the wait is given up when it answers false (then false).
  bool add(PlannedArticle article, const std::function<bool()>& keepWaiting);
  // Waits until every queued article is written or has failed, calling `whileWaiting` every
  // 50 ms.
  void finish(const std::function<void()>& whileWaiting);

  // Articles are counted in the order they were queued, each once every one before it is.
  int done() const;
  int written() const;
  // The first few articles that could not be written, in the order queued: (failureOrder,
  // title); more than a notice lists.
  std::vector<std::pair<size_t, std::string>> failures() const;
  // How many more could not be written.
  int unlistedFailures() const;

 private:
  enum class Outcome { Writing, Written, Failed, NoRoom };
  // An article a writer has taken and that is not counted yet.
  struct Taken {
    PlannedArticle article;
    Outcome outcome = Outcome::Writing;
    std::wstring path;  // where it was written
  };

  void writeQueued();
  // With lock_ held.
  bool mayTake() const;
  void countFinished();
  void rollBackToFirstNoRoom();
  // With lock_ held; waits for `workDone_` at most `milliseconds`, false when the time ran out.
  bool waitForWriters(DWORD milliseconds);
  // Wakes the walk when it waits; with lock_ held.
  void wakeWalk();

  // A thread is woken only when it waits: handing over an article costs next to nothing.
  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE workChanged_ = CONDITION_VARIABLE_INIT;  // writers wait on it
  CONDITION_VARIABLE workDone_ = CONDITION_VARIABLE_INIT;     // the walk waits on it
  int writersWaiting_ = 0;
  bool walkWaiting_ = false;
  // The members from here to failures_ are touched only with lock_ held.
  std::deque<std::pair<std::uint64_t, PlannedArticle>> queued_;  // by ticket, in order
  size_t queuedBytes_ = 0;
  std::uint64_t nextTicket_ = 0;
  std::map<std::uint64_t, Taken> taken_;  // by ticket
  size_t takenBytes_ = 0;
  std::uint64_t nextCounted_ = 0;
  int writing_ = 0;
  // After the disk ran out of room: one writer at a time, in order, as a single writer would.
  bool oneAtATime_ = false;
  bool rollBackPending_ = false;
  bool closing_ = false;
  std::vector<std::pair<size_t, std::string>> failures_;
  int unlistedFailures_ = 0;
  std::atomic<int> done_ = 0;
  std::atomic<int> written_ = 0;
  std::vector<std::thread> threads_;
};

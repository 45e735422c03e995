// Writes the articles the walk plans, on a few threads of their own: creating a file is a round
// trip through the file system and whatever watches it (a virus scanner above all), and a few
// such trips at once take hardly longer than one. The walk decides every name; the writers
// create and write, and what they did is counted in the order the walk planned it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "export/ExportRecord.h"
#include "export/ExportUi.h"
#include "export/PlannedNames.h"
#include "win/HandOverQueue.h"

// An earlier export's file that has an article's bytes: moved to the article's name rather than
// written again.
struct EarlierFileMove {
  std::wstring from;  // a full path
  FileStamp stamp;    // as recorded: a move keeps the file's time
  size_t earlierFile = 0;  // its place in the earlier export's record
};

struct PlannedArticle {
  std::wstring directory;
  std::wstring base;            // the file name before its suffix and extension
  std::wstring_view extension;  // L".txt" or L".md"
  int suffix = -1;              // as articleFileName takes it, claimed in the planned names
  std::string content;
  size_t failureOrder = 0;  // its place among the export's failures
  std::string utf8Title;    // how a failure names it
  // Its name holds an earlier export's file (its place in that export's record), replaced as a
  // whole.
  std::optional<size_t> replaces;
  std::optional<ContentHash> hash;  // of `content`, when the walk needed it
  // Moved rather than written; should the move fail, written as any other.
  std::optional<EarlierFileMove> move;
};

class ArticleWriters {
 public:
  // As many writers as suit this machine: one per processor, at least 2 and at most 4.
  static int defaultCount();

  // `count` threads write what is queued under the names claimed in `names`, and list each file
  // in `record` once it is final; both outlive them. A stop ends a wait in add(); what was
  // queued is still written.
  ArticleWriters(int count, PlannedNames& names, ExportRecordWriter& record, std::stop_token stop);
  // Writes whatever is still queued, then ends the threads.
  ~ArticleWriters();
  ArticleWriters(const ArticleWriters&) = delete;
  ArticleWriters& operator=(const ArticleWriters&) = delete;

  // Queues `article`, first waiting while the queue is full (a few megabytes or a few dozen
  // articles; a larger article goes alone). False, and nothing queued, when the stop came first.
  bool add(PlannedArticle article);
  // Waits until every queued article is written or has failed, calling `onProgress` whenever
  // more are done.
  void finish(const std::function<void()>& onProgress = {});

  // Articles are counted in the order they were queued, each once every one before it is.
  int done() const { return done_; }
  int written() const { return written_; }
  // The articles that could not be written, in the order queued.
  ExportFailures failures();
  // Once all are written: how many files were new, replaced an earlier export's, or were an
  // earlier export's moved; and, by their place in that export's record, the earlier files
  // replaced, and those whose planned move failed (their articles were written instead).
  struct Changes {
    int added = 0;
    int replaced = 0;
    int moved = 0;
    std::vector<size_t> replacedEarlier;
    std::vector<size_t> notMoved;
  };
  Changes takeChanges();

 private:
  struct Queued {
    std::uint64_t ticket;  // its place in the order queued
    PlannedArticle article;
  };
  using Queue = HandOverQueue<Queued>;
  enum class Outcome { Writing, Written, Failed, NoRoom };
  // An article a writer has taken and that is not counted yet.
  struct Taken {
    PlannedArticle article;
    Outcome outcome = Outcome::Writing;
    std::wstring path;  // where it was written
    FileStamp stamp;
    bool moved = false;
  };
  // A replacement a roll-back kept: it is whole, and the old bytes are gone.
  struct KeptFile {
    std::wstring path;
    FileStamp stamp;
    ContentHash hash;
  };

  void writeQueued();
  // Writes `article` under its claimed name, or another the planned names give when that one
  // was taken meanwhile; its suffix is then the one it was written with.
  Outcome write(PlannedArticle& article, std::wstring& path, FileStamp& stamp, bool& moved);
  // With the queue's lock held.
  bool mayTake(const Queued& first) const;
  void countFinished();
  void rollBackToFirstNoRoom(Queue::Held& queue);

  PlannedNames& names_;
  ExportRecordWriter& record_;
  std::uint64_t nextTicket_ = 0;  // the walk's alone
  // The members from here to keptThroughRollBack_ are touched only with the queue's lock held.
  std::map<std::uint64_t, Taken> taken_;  // by ticket
  size_t takenBytes_ = 0;
  std::uint64_t nextCounted_ = 0;
  int writing_ = 0;
  // After the disk ran out of room: one writer at a time, in order, as a single writer would.
  bool oneAtATime_ = false;
  bool rollBackPending_ = false;
  ExportFailures failures_;
  Changes changes_;
  // Replacements a roll-back kept, by ticket, until their article is counted: listed as they are
  // should it fail the second time.
  std::map<std::uint64_t, KeptFile> keptThroughRollBack_;
  std::atomic<int> done_ = 0;
  std::atomic<int> written_ = 0;
  // After the state its gate reads; before the threads that take from it.
  Queue queue_;
  std::vector<std::thread> threads_;
};

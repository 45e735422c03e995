// Reads a book on a thread of its own, from the moment the export starts, a little ahead of the
// walk: the copy of a user's own book, or the database unpacked from a packed book, first, then its
// folders, then the lookup of the folders' rows and how many articles there are, then each folder's
// rows in order, then the end of that folder. Everything crosses to the walk through one hand-over
// queue, rows in batches of about a megabyte (one article alone when it is larger).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bookdb/BookReader.h"
#include "export/BookCopy.h"
#include "export/PackedBook.h"
#include "win/HandOverQueue.h"
#include "win/Handles.h"

// Whose the database file is: the user's own is only ever read, through a copy; a private one
// (the database 7-Zip unpacked into a temporary folder) is read in place.
enum class BookFile { UsersOwn, Private };

class BookRowStream {
 public:
  struct Item {
    bool endOfFolder = false;
    bool folderComplete = true;  // with endOfFolder: whether every row of the folder was read
    BookFault fault = BookFault::None;  // with endOfFolder: what ended the reading, if anything
    BookRow row;
  };

  // The book as first opened.
  struct Contents {
    // Unreadable too when the book's copy failed or the book cannot be opened. Nothing follows an
    // Unreadable or TamperedIds book.
    BookReader::Status status = BookReader::Status::Unreadable;
    // With Unreadable: WorkingSpace when the book's copy could not be written.
    BookFault fault = BookFault::Unreadable;
    // With Unreadable: the packed book's database could not be unpacked (damaged).
    bool unpackFailed = false;
    std::vector<BookFolder> folders;  // the live ones, in book order
  };

  // What is known before the first row.
  struct Overview {
    // WorkingSpace when the lookup could not be written: then nothing follows.
    BookFault fault = BookFault::None;
    int articleCount = 0;  // live ones in the live folders; 0 when they cannot be counted
    // Rows were passed over on pages that cannot be read, and no index tells whose they were.
    bool rowsLostUnplaced = false;
    // Otherwise the rows passed over, by folder in the order of the contents; empty when none.
    std::vector<LostRows> lostRows;
  };

  // Starts reading the book at `databasePath`. The reading ends early at `stop`, and when the
  // stream goes.
  BookRowStream(std::wstring databasePath, BookFile file, std::stop_token stop);
  // Starts unpacking the database of `packed` into a private copy, then reading it.
  BookRowStream(PackedBook packed, std::stop_token stop);
  // Ends the reading thread, cutting short whatever it does, and waits for it; the book's copy
  // goes.
  ~BookRowStream();
  BookRowStream(const BookRowStream&) = delete;
  BookRowStream& operator=(const BookRowStream&) = delete;

  // A packed book: how many bytes of its unpacking are done, of how many.
  bool packed() const { return unpackWork_ > 0; }
  std::uint64_t unpacked() const { return unpacked_; }
  std::uint64_t unpackWork() const { return unpackWork_; }
  // Waits at most `milliseconds` for the book to be in place (copied or unpacked, or not to be
  // had) or for the stop; true when either came.
  bool waitForBook(unsigned long milliseconds) const;

  // Waits for the book to be opened: null when the stop came first. The answer lives as long as
  // the stream.
  const Contents* contents();
  // Waits for the overview, as contents() does. Only for a book that something follows.
  std::optional<Overview> overview();
  // The next item, in the order of the folders: no value when the stop came first.
  std::optional<Item> next();

 private:
  using Handed = std::variant<Contents, Overview, Item>;

  BookRowStream(std::wstring databasePath, BookFile file, std::optional<PackedBook> packed,
                std::stop_token stop);

  void read();
  void readBook();
  bool hand(Handed handed, size_t bytes) { return queue_.put(std::move(handed), bytes); }
  // The next thing handed over; no value when nothing more will come.
  std::optional<Handed> nextHanded();

  // Prepares the book where the reader opens it: copied or unpacked; false when it cannot be had.
  bool prepareBook(Contents& contents);

  const std::wstring databasePath_;
  std::optional<PackedBook> packed_;  // until it is unpacked
  const std::uint64_t unpackWork_;
  std::atomic<std::uint64_t> unpacked_ = 0;
  // Set once the book is in place or not to be had, or at the stop.
  const UniqueHandle bookInPlace_;
  // Requested by the export's stop or by the stream's end: the reader and its queue stop on it.
  std::stop_source ending_;
  std::stop_callback<std::function<void()>> onExportStop_;
  // Of a user's own book or a packed book's database, until the reader is done with it.
  std::optional<BookCopy> copy_;
  HandOverQueue<Handed> queue_;
  // The walk's alone.
  std::optional<Contents> contents_;
  std::deque<Handed> taken_;  // taken from the queue in one go
  // Last, so that it ends before anything it uses goes.
  std::thread reader_;
};

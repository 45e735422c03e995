// What the export engine needs from the user interface, and what it tells it: the engine says
// what happened; the app, which implements this with the real window, words and shows it. The
// tests implement it with a recorder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ExportOptions {
  bool exportChapterList = false;  // also write toc.html
  bool numberFileNames = false;    // "1. title.txt"
};

// What kept an export from going on: each ends it with a notice of its own.
enum class ExportError {
  InvalidFile,      // not one file ending in ".pwb" or ".db"
  SevenZipMissing,  // a packed book only 7-Zip can unpack, and no 7-Zip installed
  UnpackFailed,     // the packed book is damaged, or 7-Zip could not be started or unpack it
  EncryptedBook,    // the packed book is encrypted
  FolderMissing,    // the chosen export folder does not exist
  UnreadableBook,   // the book database cannot be read at all
  UnsafeId,         // a folder id marks a book that was tampered with
  NoWorkingSpace,   // the book's private copy or lookup could not be written on the temporary
                    // disk; the book itself may well be sound
};

// What an export could not write: how much, and the first few in the book's order by name. Each
// failure comes with its place in that order, from whichever thread found it, in any order.
class ExportFailures {
 public:
  static constexpr size_t kListed = 5;
  struct Item {
    size_t order = 0;          // its place in the book's order
    std::string utf8Name;      // a folder, category or article, or toc.html
    bool damagedBook = false;  // instead of a name: rows of the book could not be read
    // With a folder's name: at most this many of its rows could not be read.
    int lostArticles = 0;
    int lostCategories = 0;
  };

  void addName(size_t order, std::string_view utf8Name) { add({order, std::string(utf8Name)}, 1); }
  void addDamagedBook(size_t order) { add({order, std::string(), true}, 1); }
  // Each lost row counts as one failure.
  void addLostRows(size_t order, std::string_view utf8Folder, int articles, int categories) {
    add({order, std::string(utf8Folder), false, articles, categories}, articles + categories);
  }
  // Adds the failures `other` counted.
  void merge(const ExportFailures& other) {
    for (const Item& item : other.listed_) add(item, 0);
    count_ += other.count_;
    moreThanListed_ = moreThanListed_ || other.moreThanListed_;
  }
  int count() const { return count_; }
  // The first few, in the book's order.
  const std::vector<Item>& listed() const { return listed_; }
  // Some failures are not listed.
  bool moreThanListed() const { return moreThanListed_; }

 private:
  void add(Item item, int count) {
    count_ += count;
    const auto place = std::find_if(listed_.begin(), listed_.end(),
                                    [&](const Item& listed) { return listed.order > item.order; });
    listed_.insert(place, std::move(item));
    if (listed_.size() > kListed) {
      listed_.pop_back();
      moreThanListed_ = true;
    }
  }

  int count_ = 0;
  bool moreThanListed_ = false;
  std::vector<Item> listed_;  // by order
};

// What an export that brought an earlier export of the same book up to date changed there.
struct ExportChanges {
  bool update = false;  // false: a fresh export, none of the rest applies
  int replaced = 0;     // articles whose earlier file was replaced
  int added = 0;        // articles with no earlier file
  int moved = 0;        // earlier files moved to their article's new name
  int unchanged = 0;    // earlier files left as they were
  int recycled = 0;     // earlier files no article needs, moved to the Recycle Bin
  // Files of the user's (or the user changed) that the export left as they were, from the
  // export folder: how many, and the first few.
  static constexpr size_t kListed = 5;
  int keptCount = 0;
  std::vector<std::wstring> kept;
};

class ExportUi {
 public:
  virtual ~ExportUi() = default;
  // The two option check marks, as they are now.
  virtual ExportOptions options() = 0;
  // The export folder the user chose: no value when cancelled, an empty path when the choice
  // has no file-system path.
  virtual std::optional<std::wstring> chooseExportFolder() = 0;
  // The export could not go on; returns when the user has been told.
  virtual void reportFailed(ExportError why) = 0;
  // The export ran to its end, perhaps with failures; returns when the user has been told.
  virtual void reportFinished(const ExportFailures& failures, const ExportChanges& changes) = 0;
  // The export was stopped (by the user, or by Windows ending the session) having written
  // `written` of the book's `total` articles (0 of 0 when it stopped before it began writing);
  // returns when the user has been told.
  virtual void reportStopped(int written, int total) = 0;
  // A packed book's database is being unpacked: `done` of `total` bytes decoded. Called a few
  // times a second while the export waits for it.
  virtual void showUnpacking(std::uint64_t done, std::uint64_t total) = 0;
  // The wait cursor; the window takes no input while busy.
  virtual void setBusy(bool busy) = 0;
  // The export has written `done` of `total` articles. Called for every article: the user
  // interface decides how often to show it.
  virtual void showProgress(int done, int total) = 0;
};

// Busy for as long as it lives.
class BusyScope {
 public:
  explicit BusyScope(ExportUi& ui) : ui_(ui) { ui_.setBusy(true); }
  ~BusyScope() { ui_.setBusy(false); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  ExportUi& ui_;
};

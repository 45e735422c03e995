// The book walk: one book database becomes a folder tree of article files in a folder the
// user chooses, with toc.html when asked for.
#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/ArticleWriters.h"
#include "export/BookRowStream.h"
#include "export/ChapterList.h"
#include "export/EarlierExport.h"
#include "export/ExportRecord.h"
#include "export/ExportUi.h"
#include "win/WideFileOps.h"

class PlannedNames;

class BookWalker {
 public:
  // The export ends early at `stop`, with every file it wrote whole; `writers` threads write the
  // files (see ArticleWriters).
  explicit BookWalker(ExportUi& ui, std::stop_token stop = {},
                      int writers = ArticleWriters::defaultCount())
      : ui_(ui), stop_(std::move(stop)), writerCount_(writers) {}
  // Exports the database at `databasePath`; every outcome is told through the UI.
  void run(std::wstring_view databasePath, BookFile file = BookFile::UsersOwn);
  // Exports the database of a packed book, unpacked meanwhile.
  void run(PackedBook packed);

 private:
  // A book folder's directory, and whether the walk made it.
  struct FolderDirectory {
    std::wstring path;
    DirectoryMade made;
  };

  // Asks for the folder while `rows`, made by `startReading`, reads the book, then walks it.
  void runReading(const std::function<void(std::optional<BookRowStream>&)>& startReading);
  // Shows how far a packed book's unpacking is until its database is in place.
  void waitForUnpacking(const BookRowStream& rows);
  // No value when the walk ran to its end or was stopped (then stopped_). Leaves the export's
  // record in the folder once it has begun there.
  std::optional<ExportError> walk(BookRowStream& rows, const std::wstring& exportFolder,
                                  const ExportOptions& options);
  std::optional<ExportError> walkBook(BookRowStream& rows, const std::wstring& exportFolder,
                                      const ExportOptions& options);
  // Writes the record of what this export left in `exportFolder`; after an export that ran to
  // its end, first recycles the earlier export's files and directories it no longer needs.
  void keepRecord(const std::wstring& exportFolder, bool ranToItsEnd);
  // A file of the user's the export left as it was, from the export folder.
  void kept(std::wstring relativePath);
  std::wstring relativePath(const std::wstring& path) const;
  // Plans every article in the book's order and hands it to `writers`.
  std::optional<ExportError> planArticles(BookRowStream& rows,
                                          const BookRowStream::Overview& overview,
                                          const std::vector<BookFolder>& folders,
                                          const std::vector<FolderDirectory>& directories,
                                          PlannedNames& names, ArticleWriters& writers,
                                          const ExportOptions& options, ChapterList& chapterList);
  // After an early end: the directories made for folders the walk never began go again.
  void removeDirectoriesNotBegun(const std::vector<FolderDirectory>& directories) const;
  // A failure the walk finds itself, in its place in the book's order.
  void note(std::string_view utf8Name, int lostArticles = 0, int lostCategories = 0);
  void showProgress(const ArticleWriters& writers);

  ExportUi& ui_;
  const std::stop_token stop_;
  const int writerCount_;
  ExportFailures failures_;
  size_t nextOrder_ = 0;
  // Articles the walk found unwritable itself (their content could not be read).
  int unwritable_ = 0;
  size_t foldersBegun_ = 0;  // in the book's order
  // What the export's record will list, and what it changed of an earlier export's.
  bool recording_ = false;
  std::wstring exportFolder_;
  std::vector<std::string> folderIds_;
  std::optional<EarlierExport> earlier_;
  std::optional<ExportRecordWriter> recordWriter_;
  // Earlier files the writers have yet to move away, by path key: a file or directory planned
  // at one of those paths waits for them.
  std::unordered_set<std::wstring> movingFrom_;
  std::vector<std::wstring> madeDirectories_;
  std::unordered_set<std::wstring> usedDirectories_;  // keys of those the book's folders use
  std::unordered_set<std::wstring> keptKeys_;
  bool chapterListAlone_ = false;  // toc.html holds this export's outline alone
  ExportChanges changes_;
  // When the walk was stopped: how far it got.
  bool stopped_ = false;
  int written_ = 0;
  int total_ = 0;
};

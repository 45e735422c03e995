// The book walk: one book database becomes a folder tree of article files in a folder the
// user chooses, with toc.html when asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/ArticleWriters.h"
#include "export/BookRowStream.h"
#include "export/ChapterList.h"
#include "export/ExportUi.h"

class PlannedNames;

// Whose the database file is: the user's own is only ever read, through a copy; a private one
// (the database 7-Zip unpacked into a temporary folder) is read in place.
enum class BookFile { UsersOwn, Private };

class BookWalker {
 public:
  // `writers` threads write the files (see ArticleWriters).
  explicit BookWalker(ExportUi& ui, int writers = ArticleWriters::defaultCount())
      : ui_(ui), writerCount_(writers) {}
  // Exports the database at `databasePath`; every outcome is told through the UI.
  void run(std::wstring_view databasePath, BookFile file = BookFile::UsersOwn);

 private:
  // A failure the walk itself finds, with its place in the book's order.
  struct Noted {
    size_t order;
    std::string utf8Name;  // empty for the damaged book
    int lostArticles = 0;
    int lostCategories = 0;
  };

  // No value when the walk ran to its end or was stopped on request (then cancelled_).
  std::optional<ExportStop> walk(BookRowStream& rows, const std::wstring& exportFolder,
                                 const ExportOptions& options);
  // Plans every article in the book's order and hands it to `writers`.
  std::optional<ExportStop> planArticles(BookRowStream& rows,
                                         const BookRowStream::Overview& overview,
                                         const std::vector<BookFolder>& folders,
                                         const std::vector<std::wstring>& folderDirectories,
                                         const std::vector<bool>& folderDirectoryMade,
                                         PlannedNames& names, ArticleWriters& writers,
                                         const ExportOptions& options, ChapterList& chapterList);
  bool keepWaiting();
  // Whether a stop was asked for; remembered in cancelled_.
  bool stopped();
  // Only the first few are kept by name, enough to be sure of the ones the notice lists.
  void note(std::string_view utf8Name, int lostArticles = 0, int lostCategories = 0);
  // The walk's own failures and the writers', in the book's order, into failures_.
  void countFailures(const ArticleWriters& writers);
  void showProgress(const ArticleWriters& writers);

  ExportUi& ui_;
  const int writerCount_;
  ExportFailures failures_;
  std::vector<Noted> noted_;
  int unlistedNoted_ = 0;  // the failures of the notes past those kept
  size_t nextOrder_ = 0;
  // Articles the walk found unwritable itself (their content could not be read).
  int unwritable_ = 0;
  // When the walk stopped on request: how far it got.
  bool cancelled_ = false;
  int written_ = 0;
  int total_ = 0;
};

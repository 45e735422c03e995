// The book walk: one book database becomes a folder tree of article files.
#include "export/BookWalker.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "bookdb/BookReader.h"
#include "export/BookCopy.h"
#include "export/BookRowStream.h"
#include "export/ChapterList.h"
#include "export/NameRule.h"
#include "export/PlannedNames.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

namespace {

// How many directories are made in a row before the window is let answer.
constexpr size_t kDirectoriesBetweenPumps = 64;

}  // namespace

void BookWalker::run(std::wstring_view databasePath, BookFile file) {
  const ExportOptions options = ui_.options();
  // The user's own book is never opened for writing: the walk reads a copy of it, made while
  // the user chooses the folder. Reading starts meanwhile too, as soon as the book is there:
  // by the OK, the first files' rows are waiting.
  std::optional<BookCopy> copy;
  if (file == BookFile::UsersOwn) copy.emplace(databasePath);
  std::optional<BookRowStream> rows;
  if (copy)
    rows.emplace(copy->path(), copy->copied());
  else
    rows.emplace(std::wstring(databasePath));
  const auto exportFolder = ui_.chooseExportFolder();
  if (!exportFolder) return;
  if (ui_.stopRequested()) {
    ui_.reportCancelled(0, 0);
    return;
  }
  // The book is let go and its copy goes before the notice, which stays until the user closes
  // it.
  const auto letGoOfTheBook = [&] {
    rows.reset();
    copy.reset();
  };
  failures_ = ExportFailures();
  noted_.clear();
  unlistedNoted_ = 0;
  nextOrder_ = 0;
  unwritable_ = 0;
  cancelled_ = false;
  written_ = 0;
  total_ = 0;
  std::optional<ExportStop> stop;
  if (exportFolder->empty() || !isDirectoryWide(*exportFolder)) {
    letGoOfTheBook();
    stop = ExportStop::FolderMissing;
  } else {
    const BusyScope busy(ui_);
    stop = walk(*rows, *exportFolder, options);
    letGoOfTheBook();
  }
  if (stop)
    ui_.reportStopped(*stop);
  else if (cancelled_)
    ui_.reportCancelled(written_, total_);
  else
    ui_.reportFinished(failures_);
}

bool BookWalker::keepWaiting() {
  ui_.keepResponsive();
  return !ui_.stopRequested();
}

bool BookWalker::stopped() {
  cancelled_ = ui_.stopRequested();
  return cancelled_;
}

void BookWalker::showProgress(const ArticleWriters& writers) {
  const int done = writers.done() + unwritable_;
  ui_.showProgress(done, std::max(done, total_));
}

void BookWalker::note(std::string_view utf8Name, int lostArticles, int lostCategories) {
  const size_t order = nextOrder_++;
  if (noted_.size() > ExportFailures::kListed)
    unlistedNoted_ += lostArticles + lostCategories > 0 ? lostArticles + lostCategories : 1;
  else
    noted_.push_back({order, std::string(utf8Name), lostArticles, lostCategories});
}

void BookWalker::countFailures(const ArticleWriters& writers) {
  // Each side keeps more than the notice lists: what either leaves out comes after the listed.
  const auto written = writers.failures();
  auto next = written.begin();
  const auto countWrittenUpTo = [&](size_t order) {
    for (; next != written.end() && next->first < order; ++next) failures_.addName(next->second);
  };
  for (const Noted& noted : noted_) {
    countWrittenUpTo(noted.order);
    if (noted.lostArticles > 0 || noted.lostCategories > 0)
      failures_.addLostRows(noted.utf8Name, noted.lostArticles, noted.lostCategories);
    else if (noted.utf8Name.empty())
      failures_.addDamagedBook();
    else
      failures_.addName(noted.utf8Name);
  }
  countWrittenUpTo(nextOrder_);
  failures_.addUnlisted(unlistedNoted_ + writers.unlistedFailures());
}

std::optional<ExportStop> BookWalker::walk(BookRowStream& rows, const std::wstring& exportFolder,
                                           const ExportOptions& options) {
  // A stop is looked at whenever the walk waits for the reader and before each article.
  const auto waiting = [this] { return keepWaiting(); };
  const BookRowStream::Contents* contents = rows.contents(waiting);
  if (contents == nullptr) {
    stopped();
    return std::nullopt;
  }
  const BookRowStream::Contents& book = *contents;
  if (book.status == BookReader::Status::Unreadable)
    return book.fault == BookFault::WorkingSpace ? ExportStop::NoWorkingSpace
                                                 : ExportStop::UnreadableBook;
  const std::vector<BookFolder>& folders = book.folders;

  ChapterList chapterList;
  if (options.exportChapterList && !chapterList.open(exportFolder)) note("toc.html");
  if (book.status == BookReader::Status::TamperedIds) return ExportStop::UnsafeId;

  // Every folder's directory is made before the first article, while the reader ends its lookup
  // and count if the choice was quicker: making them one after another is faster than making
  // each between the files of the folders before it (a tenth of the time of a book of 4,000
  // small folders, under Wine).
  PlannedNames names;
  std::vector<std::wstring> folderDirectories;
  std::vector<bool> folderDirectoryMade;
  folderDirectories.reserve(folders.size());
  for (const auto& folder : folders) {
    const std::wstring path =
        joinPath(exportFolder, sanitizeName(utf8ToWide(folder.utf8Name), NameKind::Directory));
    const DirectoryMade made = makeDirectoryTree(path);
    names.directoryMade(path, made);
    folderDirectories.push_back(path);
    folderDirectoryMade.push_back(made != DirectoryMade::Failed);
    if (folderDirectories.size() % kDirectoriesBetweenPumps == 0 && !keepWaiting()) {
      stopped();
      return std::nullopt;
    }
  }
  // The directories' failures are named with their folders, after the damaged book.
  const std::optional<BookRowStream::Overview> overviewRead = rows.overview(waiting);
  if (!overviewRead) {
    stopped();
    return std::nullopt;
  }
  const BookRowStream::Overview& overview = *overviewRead;
  if (overview.fault == BookFault::WorkingSpace) return ExportStop::NoWorkingSpace;
  if (book.status == BookReader::Status::Damaged || overview.rowsLostUnplaced) note("");
  total_ = overview.articleCount;
  ui_.showProgress(0, total_);

  std::optional<ExportStop> stop;
  int done = 0;
  {
    ArticleWriters writers(writerCount_);
    stop = planArticles(rows, overview, folders, folderDirectories, folderDirectoryMade, names,
                        writers, options, chapterList);
    // Whatever was planned is written, even after a stop: toc.html lists it already, and the
    // queue is short.
    writers.finish([&] {
      showProgress(writers);
      ui_.keepResponsive();
    });
    written_ = writers.written();
    done = writers.done() + unwritable_;
    if (!stop && !cancelled_) showProgress(writers);
    countFailures(writers);
  }
  if (cancelled_) total_ = std::max(done, total_);
  if (stop || cancelled_) {
    chapterList.close();
    return stop;
  }
  if (!chapterList.close()) failures_.addName("toc.html");
  return std::nullopt;
}

std::optional<ExportStop> BookWalker::planArticles(
    BookRowStream& rows, const BookRowStream::Overview& overview,
    const std::vector<BookFolder>& folders, const std::vector<std::wstring>& folderDirectories,
    const std::vector<bool>& folderDirectoryMade, PlannedNames& names, ArticleWriters& writers,
    const ExportOptions& options, ChapterList& chapterList) {
  const auto waiting = [this] { return keepWaiting(); };
  // Until every file planned so far is written: what the disk shows is then what a single
  // writer would have left.
  const auto settle = [&] { writers.finish([this] { ui_.keepResponsive(); }); };
  for (size_t f = 0; f < folders.size(); ++f) {
    const BookFolder& folder = folders[f];
    const std::wstring& folderDirectory = folderDirectories[f];
    if (names.wasLeft(folderDirectory)) settle();  // a folder of the same name came before
    if (!folderDirectoryMade[f]) note(folder.utf8Name);
    if (!overview.lostRows.empty() && overview.lostRows[f].any())
      note(folder.utf8Name, overview.lostRows[f].articles, overview.lostRows[f].categories);
    chapterList.folderHeading(folder.utf8Name);

    std::wstring directory = folderDirectory;
    int counter = 0;
    for (;;) {
      // Every article planned so far gets written whole; toc.html lists just those.
      const std::optional<BookRowStream::Item> next = stopped() ? std::nullopt : rows.next(waiting);
      if (!next) {
        stopped();
        return std::nullopt;
      }
      BookRowStream::Item item = std::move(*next);
      if (item.endOfFolder) {
        if (item.fault == BookFault::WorkingSpace) return ExportStop::NoWorkingSpace;
        if (!item.folderComplete) note(folder.utf8Name);
        names.leave(directory);
        names.leave(folderDirectory);
        break;
      }
      BookRow& row = item.row;
      if (row.kind == BookRow::Kind::Category) {
        if (directory != folderDirectory) names.leave(directory);
        const std::wstring name = sanitizeName(utf8ToWide(row.utf8Title), NameKind::Directory);
        directory = joinPath(folderDirectory, name);
        // A file of that name may still be on its way: a single writer would have written it,
        // and the directory would then fail.
        if (names.plannedFile(folderDirectory, name)) settle();
        const DirectoryMade made = makeDirectoryTree(directory);
        if (made == DirectoryMade::Failed) {
          note(row.utf8Title);
        } else {
          names.addDirectory(folderDirectory, name);
          names.directoryMade(directory, made);
          if (names.wasLeft(directory)) settle();  // a category of the same name came before
        }
        chapterList.categoryHeading(row.utf8Title);
        counter = 0;
        continue;
      }
      chapterList.articleLine(row.isTxt, row.utf8Title);
      std::wstring base = sanitizeName(utf8ToWide(row.utf8Title), NameKind::FileBase);
      if (options.numberFileNames) base = std::to_wstring(++counter) + L". " + base;
      // An article whose content cannot be read is named, never written empty.
      if (row.kind == BookRow::Kind::UnreadableArticle) {
        note(row.utf8Title);
        ++unwritable_;
      } else {
        const std::wstring_view extension = row.isTxt ? L".txt" : L".md";
        const int suffix = names.claimFileName(directory, base, extension);
        PlannedArticle article{
            directory,    std::move(base),         extension, suffix, std::move(row.content),
            nextOrder_++, std::move(row.utf8Title)};
        if (!writers.add(std::move(article), waiting)) {
          stopped();
          return std::nullopt;
        }
      }
      showProgress(writers);
    }
  }
  return std::nullopt;
}

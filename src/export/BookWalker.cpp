// The book walk: one book database becomes a folder tree of article files.
#include "export/BookWalker.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "bookdb/BookReader.h"
#include "export/BookRowStream.h"
#include "export/ChapterList.h"
#include "export/NameRule.h"
#include "export/PlannedNames.h"
#include "win/RecycleBin.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

void BookWalker::run(std::wstring_view databasePath, BookFile file) {
  runReading([&](std::optional<BookRowStream>& rows) {
    rows.emplace(std::wstring(databasePath), file, stop_);
  });
}

void BookWalker::run(PackedBook packed) {
  runReading([&](std::optional<BookRowStream>& rows) { rows.emplace(std::move(packed), stop_); });
}

void BookWalker::runReading(
    const std::function<void(std::optional<BookRowStream>&)>& startReading) {
  const ExportOptions options = ui_.options();
  // The user's own book is never opened for writing: the walk reads a copy of it, made (or
  // unpacked) while the user chooses the folder. Reading starts meanwhile too, as soon as the
  // book is there: by the OK, the first files' rows are waiting.
  std::optional<BookRowStream> rows;
  startReading(rows);
  const auto exportFolder = ui_.chooseExportFolder();
  if (!exportFolder) return;
  if (stop_.stop_requested()) {
    ui_.reportStopped(0, 0);
    return;
  }
  failures_ = ExportFailures();
  nextOrder_ = 0;
  unwritable_ = 0;
  stopped_ = false;
  written_ = 0;
  total_ = 0;
  std::optional<ExportError> error;
  if (exportFolder->empty() || !isDirectoryWide(*exportFolder)) {
    error = ExportError::FolderMissing;
  } else {
    const BusyScope busy(ui_);
    error = walk(*rows, *exportFolder, options);
  }
  // The book is let go and its copy goes before the notice, which stays until the user closes
  // it.
  rows.reset();
  if (error)
    ui_.reportFailed(*error);
  else if (stopped_)
    ui_.reportStopped(written_, total_);
  else
    ui_.reportFinished(failures_, changes_);
}

void BookWalker::waitForUnpacking(const BookRowStream& rows) {
  constexpr unsigned long kShownEveryMs = 50;
  if (!rows.packed()) return;
  while (!rows.waitForBook(kShownEveryMs)) ui_.showUnpacking(rows.unpacked(), rows.unpackWork());
}

void BookWalker::showProgress(const ArticleWriters& writers) {
  const int done = writers.done() + unwritable_ + changes_.unchanged;
  ui_.showProgress(done, std::max(done, total_));
}

void BookWalker::note(std::string_view utf8Name, int lostArticles, int lostCategories) {
  const size_t order = nextOrder_++;
  if (lostArticles > 0 || lostCategories > 0)
    failures_.addLostRows(order, utf8Name, lostArticles, lostCategories);
  else if (utf8Name.empty())
    failures_.addDamagedBook(order);
  else
    failures_.addName(order, utf8Name);
}

std::wstring BookWalker::relativePath(const std::wstring& path) const {
  return pathInExportFolder(exportFolder_, path);
}

void BookWalker::kept(std::wstring relative) {
  if (!keptKeys_.insert(fileNameKey(relative)).second) return;
  ++changes_.keptCount;
  if (changes_.kept.size() < ExportChanges::kListed) changes_.kept.push_back(std::move(relative));
}

std::optional<ExportError> BookWalker::walk(BookRowStream& rows, const std::wstring& exportFolder,
                                            const ExportOptions& options) {
  recording_ = false;
  exportFolder_ = exportFolder;
  folderIds_.clear();
  earlier_.reset();
  recordWriter_.reset();
  movingFrom_.clear();
  madeDirectories_.clear();
  usedDirectories_.clear();
  keptKeys_.clear();
  chapterListAlone_ = false;
  changes_ = ExportChanges();
  const std::optional<ExportError> error = walkBook(rows, exportFolder, options);
  if (recording_) keepRecord(exportFolder, !error && !stopped_);
  return error;
}

void BookWalker::keepRecord(const std::wstring& exportFolder, bool ranToItsEnd) {
  if (chapterListAlone_) {
    const std::wstring path = joinPath(exportFolder, L"toc.html");
    const std::optional<FileStamp> stamp = fileStampOf(path);
    const std::optional<ContentHash> hash = hashOfFile(path);
    if (stamp && hash) recordWriter_->addFile(path, *stamp, *hash);
  }
  std::vector<std::wstring> directories = madeDirectories_;
  if (earlier_) {
    // An earlier file this export set out to replace and did not is still there as it was.
    for (const RecordedFile& file : earlier_->notReplaced())
      if (fileStampOf(joinPath(exportFolder, file.path)) == file.stamp)
        recordWriter_->addFile(file);
    std::vector<RecordedFile> unused = earlier_->unused();
    if (ranToItsEnd) {
      // Files no article needs now go to the Recycle Bin; any that will not stay recorded.
      std::vector<std::wstring> paths;
      for (const RecordedFile& file : unused) paths.push_back(joinPath(exportFolder, file.path));
      moveToRecycleBin(paths);
      std::erase_if(unused, [&](const RecordedFile& file) {
        if (fileExistsWide(joinPath(exportFolder, file.path))) return false;
        ++changes_.recycled;
        return true;
      });
      // Then the directories the earlier export made that none of the book's folders uses now,
      // if that left them empty: the deepest first.
      std::vector<std::wstring> unusedDirectories;
      for (const std::wstring& directory : earlier_->directories())
        if (!usedDirectories_.contains(fileNameKey(directory)))
          unusedDirectories.push_back(directory);
      std::sort(unusedDirectories.begin(), unusedDirectories.end(),
                [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
      for (const std::wstring& directory : unusedDirectories)
        RemoveDirectoryW(longPathForm(joinPath(exportFolder, directory)).c_str());
    }
    for (const RecordedFile& file : unused) recordWriter_->addFile(file);
    for (const std::wstring& directory : earlier_->directories()) directories.push_back(directory);
    for (std::wstring& path : earlier_->changedByUser()) kept(std::move(path));
  }
  std::vector<std::wstring> recorded;
  std::unordered_set<std::wstring> listed;
  for (const std::wstring& directory : directories)
    if (isDirectoryWide(joinPath(exportFolder, directory)) &&
        listed.insert(fileNameKey(directory)).second)
      recorded.push_back(directory);
  if (!recordWriter_->finish(folderIds_, recorded))
    failures_.addName(nextOrder_++, wideToUtf8(kExportRecordName));
}

std::optional<ExportError> BookWalker::walkBook(BookRowStream& rows,
                                                const std::wstring& exportFolder,
                                                const ExportOptions& options) {
  // A stop ends every wait for the reader at once, and is looked at before each article.
  waitForUnpacking(rows);
  const BookRowStream::Contents* contents = rows.contents();
  if (contents == nullptr) {
    stopped_ = true;
    return std::nullopt;
  }
  const BookRowStream::Contents& book = *contents;
  if (book.unpackFailed) return ExportError::UnpackFailed;
  if (book.status == BookReader::Status::Unreadable)
    return book.fault == BookFault::WorkingSpace ? ExportError::NoWorkingSpace
                                                 : ExportError::UnreadableBook;
  const std::vector<BookFolder>& folders = book.folders;

  // An earlier export of this book into the folder is brought up to date; of any other book,
  // or without a record that can be read, it is left as it is, and this export is a fresh one.
  for (const BookFolder& folder : folders) folderIds_.push_back(folder.utf8Id);
  if (std::optional<ExportRecord> record = readExportRecord(exportFolder);
      record && isRecordOf(*record, folderIds_))
    earlier_.emplace(exportFolder, std::move(*record));
  changes_.update = earlier_.has_value();
  recordWriter_.emplace(exportFolder);
  recording_ = true;

  ChapterList chapterList;
  if (options.exportChapterList) {
    if (chapterList.open(exportFolder, earlier_ && earlier_->takeChapterList()))
      chapterListAlone_ = chapterList.holdsThisExportAlone();
    else
      note("toc.html");
  }
  if (book.status == BookReader::Status::TamperedIds) return ExportError::UnsafeId;

  // Every folder's directory is made before the first article, while the reader ends its lookup
  // and count if the choice was quicker: making them one after another is faster than making
  // each between the files of the folders before it (a tenth of the time of a book of 4,000
  // small folders, under Wine). An export that ends early removes again those it made for
  // folders it never began.
  PlannedNames names;
  if (earlier_) names.update(*earlier_);
  std::vector<FolderDirectory> directories;
  directories.reserve(folders.size());
  foldersBegun_ = 0;
  const auto endEarly = [&](std::optional<ExportError> error) {
    removeDirectoriesNotBegun(directories);
    return error;
  };
  for (const auto& folder : folders) {
    const std::wstring path =
        joinPath(exportFolder, sanitizeName(utf8ToWide(folder.utf8Name), NameKind::Directory));
    const DirectoryMade made = makeDirectoryTree(path);
    names.directoryMade(path, made);
    directories.push_back({path, made});
    if (made == DirectoryMade::Made) madeDirectories_.push_back(relativePath(path));
    usedDirectories_.insert(fileNameKey(relativePath(path)));
    if (stop_.stop_requested()) {
      stopped_ = true;
      return endEarly(std::nullopt);
    }
  }
  // The directories' failures are named with their folders, after the damaged book.
  const std::optional<BookRowStream::Overview> overviewRead = rows.overview();
  if (!overviewRead) {
    stopped_ = true;
    return endEarly(std::nullopt);
  }
  const BookRowStream::Overview& overview = *overviewRead;
  if (overview.fault == BookFault::WorkingSpace) return endEarly(ExportError::NoWorkingSpace);
  if (book.status == BookReader::Status::Damaged || overview.rowsLostUnplaced) note("");
  total_ = overview.articleCount;
  ui_.showProgress(0, total_);
  // Room for the record, set aside before the files: a line of a few hundred bytes for each
  // article, directory and earlier file.
  constexpr std::uint64_t kLineBytes = 200;
  recordWriter_->reserve(kLineBytes * (4 + static_cast<std::uint64_t>(total_) + folders.size() +
                                       (earlier_ ? earlier_->fileCount() : 0)));

  std::optional<ExportError> error;
  int done = 0;
  {
    ArticleWriters writers(writerCount_, names, *recordWriter_, stop_);
    error =
        planArticles(rows, overview, folders, directories, names, writers, options, chapterList);
    // Whatever was planned is written, even after a stop: toc.html lists it already, and the
    // queue is short.
    writers.finish([&] { showProgress(writers); });
    written_ = writers.written() + changes_.unchanged;
    done = writers.done() + unwritable_ + changes_.unchanged;
    ArticleWriters::Changes changes = writers.takeChanges();
    changes_.added = changes.added;
    changes_.replaced = changes.replaced;
    changes_.moved = changes.moved;
    if (earlier_) {
      for (const size_t file : changes.replacedEarlier) earlier_->replaced(file);
      for (const size_t file : changes.notMoved) earlier_->moveFailed(file);
    }
    if (!error && !stopped_) showProgress(writers);
    failures_.merge(writers.failures());
  }
  if (stopped_) total_ = std::max(done, total_);
  if (error || stopped_) {
    chapterList.close();
    return endEarly(error);
  }
  if (!chapterList.close()) failures_.addName(nextOrder_++, "toc.html");
  return std::nullopt;
}

void BookWalker::removeDirectoriesNotBegun(const std::vector<FolderDirectory>& directories) const {
  // A directory that a folder begun shares stays; RemoveDirectoryW takes only an empty one, so
  // whatever another program put there meanwhile stays too.
  std::unordered_set<std::wstring> kept;
  for (size_t f = 0; f < foldersBegun_ && f < directories.size(); ++f)
    kept.insert(fileNameKey(directories[f].path));
  for (size_t f = directories.size(); f-- > foldersBegun_;)
    if (directories[f].made == DirectoryMade::Made &&
        kept.insert(fileNameKey(directories[f].path)).second)
      RemoveDirectoryW(longPathForm(directories[f].path).c_str());
}

std::optional<ExportError> BookWalker::planArticles(BookRowStream& rows,
                                                    const BookRowStream::Overview& overview,
                                                    const std::vector<BookFolder>& folders,
                                                    const std::vector<FolderDirectory>& directories,
                                                    PlannedNames& names, ArticleWriters& writers,
                                                    const ExportOptions& options,
                                                    ChapterList& chapterList) {
  // Until every file planned so far is written: what the disk shows is then what a single
  // writer would have left.
  const auto settle = [&] {
    writers.finish();
    movingFrom_.clear();
  };
  for (size_t f = 0; f < folders.size(); ++f) {
    const BookFolder& folder = folders[f];
    const std::wstring& folderDirectory = directories[f].path;
    // A folder is begun with its heading in toc.html; one never begun leaves no trace.
    if (stop_.stop_requested()) {
      stopped_ = true;
      return std::nullopt;
    }
    foldersBegun_ = f + 1;
    if (names.wasLeft(folderDirectory)) settle();  // a folder of the same name came before
    if (directories[f].made == DirectoryMade::Failed) note(folder.utf8Name);
    if (!overview.lostRows.empty() && overview.lostRows[f].any())
      note(folder.utf8Name, overview.lostRows[f].articles, overview.lostRows[f].categories);
    chapterList.folderHeading(folder.utf8Name);

    std::wstring directory = folderDirectory;
    // The earlier export's files in `directory`.
    const EarlierExport::Files* earlierHere = earlier_ ? earlier_->filesIn(directory) : nullptr;
    int counter = 0;
    for (;;) {
      // Every article planned so far gets written whole; toc.html lists just those.
      std::optional<BookRowStream::Item> next;
      if (!stop_.stop_requested()) next = rows.next();
      if (!next) {
        stopped_ = true;
        return std::nullopt;
      }
      BookRowStream::Item item = std::move(*next);
      if (item.endOfFolder) {
        if (item.fault == BookFault::WorkingSpace) return ExportError::NoWorkingSpace;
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
        if (earlier_) earlierHere = earlier_->filesIn(directory);
        // A file of that name may still be on its way: a single writer would have written it,
        // and the directory would then fail.
        if (names.plannedFile(folderDirectory, name) || movingFrom_.contains(fileNameKey(directory)))
          settle();
        const DirectoryMade made = makeDirectoryTree(directory);
        if (made == DirectoryMade::Failed) {
          note(row.utf8Title);
        } else {
          if (made == DirectoryMade::Made) madeDirectories_.push_back(relativePath(directory));
          usedDirectories_.insert(fileNameKey(relativePath(directory)));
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
        std::vector<std::wstring> passedOver;
        std::wstring nameKey;
        const int suffix = names.claimFileName(directory, base, extension,
                                               earlier_ ? &passedOver : nullptr, &nameKey);
        for (const std::wstring& name : passedOver) kept(relativePath(joinPath(directory, name)));
        // A file still to be moved away from here is gone first.
        if (!movingFrom_.empty() &&
            movingFrom_.contains(
                fileNameKey(joinPath(directory, articleFileName(base, suffix, extension)))))
          settle();
        // An update needs the hash now; otherwise the writers take it, off the walk's thread.
        PlannedArticle article;
        article.directory = directory;
        article.base = std::move(base);
        article.extension = extension;
        article.suffix = suffix;
        article.content = std::move(row.content);
        article.failureOrder = nextOrder_++;
        article.utf8Title = std::move(row.utf8Title);
        if (earlier_) {
          article.hash = hashOf(article.content);
          EarlierExport::Placement placement =
              earlier_->place(earlierHere, nameKey, article.content.size(), *article.hash);
          switch (placement.placing) {
            case EarlierExport::Placing::Unchanged:
              ++changes_.unchanged;
              recordWriter_->addFile(placement.file);
              showProgress(writers);
              continue;
            case EarlierExport::Placing::Move: {
              std::wstring from = joinPath(exportFolder_, placement.file.path);
              movingFrom_.insert(fileNameKey(from));
              article.move = {std::move(from), placement.file.stamp, placement.earlierFile};
              article.replaces = placement.replaces;
              break;
            }
            case EarlierExport::Placing::Replace:
              article.replaces = placement.replaces;
              break;
            case EarlierExport::Placing::New:
              break;
          }
        }
        if (!writers.add(std::move(article))) {
          stopped_ = true;
          return std::nullopt;
        }
      }
      showProgress(writers);
    }
  }
  return std::nullopt;
}

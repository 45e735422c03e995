// One export for one dropped path.
#include "export/ExportDriver.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "export/BookWalker.h"
#include "export/PackedBook.h"
#include "export/SevenZipUnpacker.h"
#include "win/Handles.h"
#include "win/TemporaryFolder.h"
#include "win/WideFileOps.h"

namespace {

// Adds the files under `folder`, at any depth, to `files`, each named by its path below the
// folder where the listing began (`below`: `folder`'s own path there).
void listFiles(const std::wstring& folder, const std::wstring& below,
               std::vector<SevenZipArchive::Entry>& files) {
  WIN32_FIND_DATAW entry;
  const auto find =
      ownFindHandle(FindFirstFileW(longPathForm(joinPath(folder, L"*")).c_str(), &entry));
  if (!find) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = below.empty() ? name : below + L"\\" + name;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      files.push_back({std::u16string(path.begin(), path.end()), false, 0});
    else if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      listFiles(joinPath(folder, name), path, files);
  } while (FindNextFileW(find.get(), &entry));
}

// The database that 7-Zip unpacked into `folder`, found as in an archive the program reads
// itself (bookEntry); empty when there is none.
std::wstring unpackedDatabase(const std::wstring& folder, std::wstring_view archive) {
  std::vector<SevenZipArchive::Entry> files;
  listFiles(folder, L"", files);
  const std::optional<size_t> book = bookEntry(files, archive);
  return book ? joinPath(folder, std::wstring(files[*book].path.begin(), files[*book].path.end()))
              : std::wstring();
}

}  // namespace

void ExportDriver::Run(std::wstring_view dropped) {
  const bool single = dropped.find(L"\r\n") == std::wstring_view::npos;
  if (single && dropped.ends_with(L".pwb")) {
    runPacked(dropped);
  } else if (single && dropped.ends_with(L".db")) {
    BookWalker(ui_, stop_, writers_).run(dropped);
  } else {
    ui_.reportFailed(ExportError::InvalidFile);
  }
}

void ExportDriver::runPacked(std::wstring_view archive) {
  // Only the entry list is read before the folder is asked for: a book that cannot be had is
  // told at once, without a chooser.
  FoundPackedBook found = [&] {
    const BusyScope busy(ui_);
    return findPackedBook(std::wstring(archive));
  }();
  switch (found.route) {
    case PackedBookRoute::InProgram:
      BookWalker(ui_, stop_, writers_).run(std::move(found.book));
      break;
    case PackedBookRoute::SevenZip:
      found.book = {};  // the archive is let go for 7-Zip
      runWithSevenZip(archive);
      break;
    case PackedBookRoute::Encrypted:
      ui_.reportFailed(ExportError::EncryptedBook);
      break;
    case PackedBookRoute::Unreadable:
      ui_.reportFailed(ExportError::UnpackFailed);
      break;
  }
}

void ExportDriver::runWithSevenZip(std::wstring_view archive) {
  const std::optional<std::wstring> program = SevenZipUnpacker::FindProgram();
  if (!program) {
    ui_.reportFailed(ExportError::SevenZipMissing);
    return;
  }
  const TemporaryFolder folder;
  const auto result = [&] {
    const BusyScope busy(ui_);
    if (!folder.created()) return SevenZipUnpacker::ExtractResult::NotStarted;
    return SevenZipUnpacker::Extract(*program, std::wstring(archive), folder.path(), stop_);
  }();
  if (result == SevenZipUnpacker::ExtractResult::Stopped) {
    ui_.reportStopped(0, 0);
    return;
  }
  const std::wstring database = result == SevenZipUnpacker::ExtractResult::Extracted
                                    ? unpackedDatabase(folder.path(), archive)
                                    : std::wstring();
  if (database.empty()) {
    ui_.reportFailed(ExportError::UnpackFailed);
    return;
  }
  // The unpacked database is the export's own, removed with its folder: read it where it is,
  // whatever attributes the archive gave it.
  SetFileAttributesW(longPathForm(database).c_str(), FILE_ATTRIBUTE_NORMAL);
  BookWalker(ui_, stop_, writers_).run(database, BookFile::Private);
}

// The book in a packed book file.
#include "export/PackedBook.h"

#include <windows.h>

#include <algorithm>

#include "archive/FileInput.h"
#include "win/AsciiFold.h"

namespace {

// The file name without its folder and without the text from its last "." on.
std::wstring_view baseName(std::wstring_view path) {
  // Cut at the last dot, then after the last slash or backslash: "C:\books\My.Book.pwb" gives
  // "My.Book".
  const std::wstring_view stem = path.substr(0, path.rfind(L'.'));
  const size_t slash = stem.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? stem : stem.substr(slash + 1);
}

bool sameFileName(std::wstring_view a, std::wstring_view b) {
  // An ordinal comparison with case ignored, the way Windows matches file names.
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// How much memory a block that must be decoded whole may take: a quarter of the address space
// left to the process, and no more than half the memory free.
std::uint64_t inMemoryLimit() {
  // 64 MiB when the query fails. With 100 GiB of address space and 8 GiB of memory free, the limit
  // is min(25 GiB, 4 GiB) = 4 GiB.
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (!GlobalMemoryStatusEx(&memory)) return 64u << 20;
  return std::min(memory.ullAvailVirtual / 4, memory.ullAvailPhys / 2);
}

}  // namespace

// One pass over the files, with directories skipped: the named entry with the fewest separators
// wins, and the first one wins a tie. Meanwhile every name ending in ".db" (ASCII case ignored,
// and longer than ".db" itself) is counted. "Notes.pwb" holding "x\Notes.db" and "Notes.db" gives
// "Notes.db"; with no named entry and two other databases, it gives none.
std::optional<size_t> bookEntry(const std::vector<SevenZipArchive::Entry>& entries,
                                std::wstring_view archivePath) {
  const std::wstring named = std::wstring(baseName(archivePath)) + L".db";
  std::optional<size_t> best;
  size_t bestDepth = SIZE_MAX;
  std::optional<size_t> onlyDatabase;
  size_t databases = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].directory) continue;
    const std::wstring path(entries[i].path.begin(), entries[i].path.end());
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring::npos
                                       ? std::wstring_view(path)
                                       : std::wstring_view(path).substr(slash + 1);
    if (sameFileName(name, named)) {
      const size_t depth = static_cast<size_t>(std::count_if(
          path.begin(), path.end(), [](wchar_t c) { return c == L'\\' || c == L'/'; }));
      if (depth < bestDepth) {
        best = i;
        bestDepth = depth;
      }
    }
    if (name.size() > 3 &&
        equalIgnoringAsciiCase(name.substr(name.size() - 3), std::wstring_view(L".db"))) {
      ++databases;
      onlyDatabase = i;
    }
  }
  if (best) return best;
  return databases == 1 ? onlyDatabase : std::nullopt;
}

// A file that cannot be opened, is no archive, is damaged or holds no book keeps the default
// route, Unreadable. The archive is kept only with InProgram; on the other routes it is released
// on return.
FoundPackedBook findPackedBook(const std::wstring& archivePath) {
  FoundPackedBook found;
  std::unique_ptr<FileInput> input = FileInput::open(archivePath);
  if (!input) return found;
  auto archive = std::make_unique<SevenZipArchive>(std::move(input));
  switch (archive->open()) {
    case SevenZipArchive::Opening::Opened:
      break;
    case SevenZipArchive::Opening::OtherFormat:
    case SevenZipArchive::Opening::Unsupported:
      found.route = PackedBookRoute::SevenZip;
      return found;
    case SevenZipArchive::Opening::Encrypted:
      found.route = PackedBookRoute::Encrypted;
      return found;
    case SevenZipArchive::Opening::NotAnArchive:
    case SevenZipArchive::Opening::Damaged:
      return found;
  }
  const std::optional<size_t> entry = bookEntry(archive->entries(), archivePath);
  if (!entry) return found;
  // The entry is read in the program when it can be streamed or decoded whole within
  // inMemoryLimit; a larger entry, or a method the program lacks, goes to 7-Zip.
  switch (archive->reading(*entry, inMemoryLimit())) {
    case SevenZipArchive::Reading::Streamed:
    case SevenZipArchive::Reading::InMemory:
      found.route = PackedBookRoute::InProgram;
      found.book = {std::move(archive), *entry};
      break;
    case SevenZipArchive::Reading::Encrypted:
      found.route = PackedBookRoute::Encrypted;
      break;
    case SevenZipArchive::Reading::TooLarge:
    case SevenZipArchive::Reading::Unsupported:
      found.route = PackedBookRoute::SevenZip;
      break;
  }
  return found;
}

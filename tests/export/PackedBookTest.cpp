// The packed book: which entry holds it, and a large one unpacked in bounded memory.
#include "export/PackedBook.h"

#include <gtest/gtest.h>
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "export/BookCopy.h"
#include "support/BookBuilder.h"
#include "support/SevenZip.h"
#include "support/TempDir.h"
#include "win/WideFileOps.h"

namespace {

TEST(PackedBookTest, TheBookIsTheEntryNamedAfterTheArchiveElseTheOnlyDatabase) {
  struct Listed {
    const char16_t* path;
    bool directory = false;
  };
  const struct {
    const char* why;
    const wchar_t* archive;
    std::vector<Listed> entries;
    std::optional<size_t> book;
  } cases[] = {
      {"named", L"C:\\书\\Book.pwb", {{u"Book.db"}}, 0},
      {"named among others", L"Book.pwb", {{u"other.db"}, {u"Book.db"}, {u"x.txt"}}, 1},
      {"named at the least depth",
       L"Book.pwb",
       {{u"a/Book.db"}, {u"Book.db"}, {u"b/c/Book.db"}},
       1},
      {"named, deeper", L"Book.pwb", {{u"x.txt"}, {u"内\\Book.db"}}, 1},
      {"without case", L"Book.pwb", {{u"other.db"}, {u"BOOK.DB"}}, 1},
      {"without case beyond ASCII", L"Äpfel.pwb", {{u"other.db"}, {u"äPFEL.db"}}, 1},
      {"the archive renamed", L"春秋 - 副本.pwb", {{u"内/春秋.db"}, {u"notes.txt"}}, 0},
      {"the only database, its ending in capitals", L"Copy.pwb", {{u"Book.DB"}}, 0},
      {"two databases, neither named", L"Book.pwb", {{u"a.db"}, {u"b.db"}}, std::nullopt},
      {"no database", L"Book.pwb", {{u"notes.txt"}, {u"Book.db.bak"}}, std::nullopt},
      {"a folder is no database", L"Copy.pwb", {{u"Book.db", true}, {u"x.txt"}}, std::nullopt},
      {"nothing", L"Book.pwb", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<SevenZipArchive::Entry> entries;
    for (const Listed& listed : c.entries) entries.push_back({listed.path, listed.directory, 1});
    EXPECT_EQ(bookEntry(entries, c.archive), c.book);
  }
}

// A book of a gigabyte unpacks through a window of its dictionary, never whole in memory: the
// working set stays within 64 MB and the dictionary above what it was (a 32-bit process could
// not hold the book at all).
TEST(PackedBookTest, AGigabyteBookUnpacksInBoundedMemory) {
  const TempDir work(L"大书");
  constexpr int kArticles = 1024;
  BookBuilder(work / L"Big.db")
      .folder("f", "卷")
      .exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kArticles) +
            ") INSERT INTO Article (folderId, title, extension, rank, content) "
            "SELECT 'f', '篇' || i, 'txt', i, printf('%.*c', 1048576, char(65 + i % 26)) "
            "FROM n");
  WIN32_FILE_ATTRIBUTE_DATA database{};
  ASSERT_TRUE(GetFileAttributesExW((work / L"Big.db").c_str(), GetFileExInfoStandard, &database));
  const std::uint64_t databaseSize =
      database.nFileSizeLow + (static_cast<std::uint64_t>(database.nFileSizeHigh) << 32);
  ASSERT_GT(databaseSize, 1000000000u);
  constexpr std::uint64_t kDictionary = 16u << 20;
  ASSERT_EQ(runSevenZip(L"a -t7z -mx1 -m0=LZMA2:d=16m Big.pwb Big.db", work.path()), 0u);
  DeleteFileW((work / L"Big.db").c_str());

  FoundPackedBook found = findPackedBook(work / L"Big.pwb");
  ASSERT_EQ(found.route, PackedBookRoute::InProgram);
  PROCESS_MEMORY_COUNTERS before{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  std::atomic<bool> done = false;
  std::atomic<size_t> highest = before.WorkingSetSize;
  std::thread watcher([&] {
    while (!done) {
      PROCESS_MEMORY_COUNTERS now{};
      if (GetProcessMemoryInfo(GetCurrentProcess(), &now, sizeof now))
        highest = std::max<size_t>(highest, now.WorkingSetSize);
      Sleep(5);
    }
  });
  std::atomic<std::uint64_t> decoded = 0;
  {
    BookCopy copy;
    EXPECT_EQ(copy.unpack(*found.book.archive, found.book.entry, {}, decoded),
              SevenZipArchive::Unpacking::Unpacked);
    WIN32_FILE_ATTRIBUTE_DATA unpacked{};
    ASSERT_TRUE(
        GetFileAttributesExW(longPathForm(copy.path()).c_str(), GetFileExInfoStandard, &unpacked));
    EXPECT_EQ(unpacked.nFileSizeLow + (static_cast<std::uint64_t>(unpacked.nFileSizeHigh) << 32),
              databaseSize);
  }
  done = true;
  watcher.join();
  EXPECT_EQ(decoded, databaseSize);
  const std::uint64_t grew = highest - std::min<size_t>(highest, before.WorkingSetSize);
  std::printf("unpacking %llu MB grew the working set by %llu MB at most\n",
              static_cast<unsigned long long>(databaseSize >> 20),
              static_cast<unsigned long long>(grew >> 20));
  EXPECT_LT(grew, (64u << 20) + kDictionary);
}

}  // namespace

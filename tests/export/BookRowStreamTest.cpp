// The book read on a thread of its own: a copy of the user's own book first, then its folders,
// the count, then every row in order, folder by folder, however large.
#include "export/BookRowStream.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/BookBuilder.h"
#include "support/TempDir.h"

namespace {

class BookRowStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BookBuilder book(dir_ / L"book.db");
    book.exec("BEGIN").folder("many", "多").folder("large", "大").folder("empty", "空");
    // More rows than one batch holds, and an article larger than a batch.
    for (int n = 1; n <= 3000; ++n)
      book.article("many", "篇" + std::to_string(n), "txt", n, std::to_string(n));
    book.article("large", "前", "txt", 1, "a");
    book.article("large", "长", "md", 2, std::string(6 << 20, 'L'));
    book.article("large", "后", "txt", 3, "b");
    book.exec("COMMIT").finish();
  }

  std::wstring bookPath() const { return dir_ / L"book.db"; }

  PrivateTempDirectory temp_;
  TempDir dir_;
};

TEST_F(BookRowStreamTest, EveryRowArrivesInOrderFolderByFolder) {
  std::vector<std::string> expected;
  for (int n = 1; n <= 3000; ++n) expected.push_back("篇" + std::to_string(n));
  expected.insert(expected.end(), {"end", "前", "长", "后", "end", "end"});

  for (const BookFile file : {BookFile::Private, BookFile::UsersOwn}) {
    SCOPED_TRACE(file == BookFile::Private ? "read in place" : "read through a copy");
    std::vector<std::string> seen;
    size_t largest = 0;
    BookRowStream rows(bookPath(), file, {});
    const auto& contents = *rows.contents();
    EXPECT_EQ(contents.status, BookReader::Status::Complete);
    ASSERT_EQ(contents.folders.size(), 3u);
    EXPECT_EQ(contents.folders[1].utf8Name, "大");
    const auto overview = *rows.overview();
    EXPECT_EQ(overview.articleCount, 3003);
    EXPECT_EQ(overview.fault, BookFault::None);
    EXPECT_FALSE(overview.rowsLostUnplaced);
    EXPECT_TRUE(overview.lostRows.empty());
    while (seen.size() < expected.size()) {
      const auto item = *rows.next();
      EXPECT_TRUE(item.folderComplete);
      seen.push_back(item.endOfFolder ? "end" : item.row.utf8Title);
      largest = std::max(largest, item.row.content.size());
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(largest, static_cast<size_t>(6 << 20));
  }
}

// The user's own book is copied before it is read; a copy that fails is told.
TEST_F(BookRowStreamTest, ACopyThatFailsIsTold) {
  const struct {
    const char* name;
    std::wstring book;
    std::wstring temporaryFolder;
    BookFault fault;
  } cases[] = {
      {"cannot be read", dir_ / L"missing.db", temp_.path(), BookFault::Unreadable},
      {"cannot be written", bookPath(), temp_.path() + L"\\不存在", BookFault::WorkingSpace},
  };
  const auto before = temp_.entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetEnvironmentVariableW(L"TMP", c.temporaryFolder.c_str());
    BookRowStream rows(c.book, BookFile::UsersOwn, {});
    const auto& contents = *rows.contents();
    SetEnvironmentVariableW(L"TMP", temp_.path().c_str());
    EXPECT_EQ(contents.status, BookReader::Status::Unreadable);
    EXPECT_EQ(contents.fault, c.fault);
  }
  EXPECT_EQ(temp_.entries(), before);
}

// Left while it copies the book, reads the folders' rows or has filled its batch, a stream ends
// its reader at once and leaves nothing behind.
TEST_F(BookRowStreamTest, AStreamLeftEarlyEndsItsReader) {
  writeFileBytes(dir_ / L"large.db", std::string(256 << 20, 'x'));
  const auto before = temp_.entries();
  { BookRowStream rows(dir_ / L"large.db", BookFile::UsersOwn, {}); }
  for (int taken = 0; taken < 3; ++taken) {
    BookRowStream rows(bookPath(), BookFile::Private, {});
    for (int i = 0; i < taken; ++i) rows.next();
  }
  EXPECT_EQ(temp_.entries(), before);
}

}  // namespace

// Reading a book's rows on past pages that cannot be read, and putting rows read in no order in
// the order SQLite gives them.
#include "bookdb/ReadableRows.h"

#include <gtest/gtest.h>

#include "support/BookBuilder.h"
#include "support/DamagedBook.h"
#include "support/TempDir.h"
#include "win/TextConversion.h"

namespace {

// A table of numbered rows of about 1 KB, a few to a page, each starting with "#n|".
void buildNumberedRows(const std::wstring& path, int rows) {
  BookBuilder book(path, BookBuilder::Schema::None);
  book.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)");
  for (int n = 1; n <= rows; ++n) {
    std::string body = "#" + std::to_string(n) + "|";
    body.resize(1000, '.');
    book.exec("INSERT INTO t VALUES (" + std::to_string(n * 10) + ", '" + body + "')");
  }
}

TEST(ReadableRowidsTest, RowsOnZeroedPagesArePassedOverAndNoOthers) {
  const struct {
    const char* name;
    std::vector<int> zeroedRows;  // the pages holding these rows are zeroed
  } cases[] = {
      {"nothing damaged", {}},        {"a page in the middle", {100}},
      {"the first page", {1}},        {"the last page", {200}},
      {"two pages apart", {40, 150}}, {"two pages side by side", {100, 104}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::wstring path = dir / L"rows.db";
    buildNumberedRows(path, 200);
    DamagedBook damage(path);
    std::vector<std::int64_t> expected;
    std::vector<int> pages;
    for (const int row : c.zeroedRows) {
      const auto holding = damage.tableLeavesHolding("#" + std::to_string(row) + "|");
      ASSERT_EQ(holding.size(), 1u);
      pages.push_back(holding[0]);
    }
    for (int n = 1; n <= 200; ++n) {
      bool lost = false;
      for (const int page : pages)
        lost = lost || damage.page(page).find("#" + std::to_string(n) + "|") != std::string::npos;
      if (!lost) expected.push_back(n * 10);
    }
    for (const int page : pages) damage.zeroPage(page);

    SqliteDB db;
    ASSERT_TRUE(db.Open(path));
    EXPECT_EQ(readableRowids(db, "t"), expected);
  }
}

// Ranks of every type, as a damaged table may give them in any order: they come back as the book's
// own ORDER BY gives them, equal ones in the order read.
TEST(SqliteSortTest, ValuesOfAnyTypeComeInSqlitesOrder) {
  SqliteDB db;
  ASSERT_TRUE(db.Open(L":memory:", true));
  const struct {
    const char* name;
    const char* values;         // rows of a one-column table, in the order read
    std::vector<size_t> order;  // the positions read, sorted
  } cases[] = {
      {"numbers", "(3), (-1), (2.5), (10)", {1, 2, 0, 3}},
      {"equal ranks keep their order", "(2), (1), (2.0), (1)", {1, 3, 0, 2}},
      {"null, numbers, text, blobs",
       "(x'00'), ('b'), (7), (NULL), ('a'), (-2.5)",
       {3, 5, 2, 4, 1, 0}},
      {"text by its bytes", "('b'), ('B'), ('ab'), ('a')", {1, 3, 2, 0}},
      // Beyond a double's precision: a C++ copy of the order by doubles would call these equal.
      {"large integers", "(9007199254740993), (9007199254740992)", {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = db.Query("SELECT column1 FROM (VALUES " + std::string(c.values) + ")");
    SqliteSort sort(db);
    while (rows.MoveNext()) ASSERT_EQ(sort.add(rows, 1), BookFault::None);
    std::vector<size_t> order;
    EXPECT_EQ(sort.order(order), BookFault::None);
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace

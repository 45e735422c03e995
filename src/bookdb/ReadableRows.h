// Reading a book on past pages that cannot be read: which faults end a read early, which rows of
// a table can still be reached by rowid, and rows read in no order put in order by SQLite.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bookdb/SqliteDB.h"

// What ends a read early: the working space failed or the export is stopped. Anything else is a
// page that cannot be read, which a reader passes over or tells.
BookFault endingFault(const SqliteDataset& statement);

// Runs one statement to its end: what kept it from running, if anything did.
BookFault runToEnd(SqliteDataset& statement);

// A column read as text, as the 64-bit integer it holds; none when it holds something else.
std::optional<std::int64_t> toInt64(std::string_view text);

// The rowids of every row of `table` that can still be read, in order: the rows on pages that
// cannot be read are passed over. A stop ends it with what it has.
std::vector<std::int64_t> readableRowids(const SqliteDB& db, std::string_view table);

// Values of any type put in the order SQLite's ORDER BY gives them, equal ones in the order
// added: rows that a damaged table gave in no order come in the order the book's own query would
// have given them. The values are kept in SQLite's temporary database.
class SqliteSort {
 public:
  // `db` is borrowed for as long as this lives; one at a time on a connection.
  explicit SqliteSort(const SqliteDB& db);
  // Adds the value of column `column` (1-based) of the row `row` is on. Values are numbered from
  // 0 in the order added.
  BookFault add(const SqliteDataset& row, int column);
  // The numbers of the values added, in order; what kept them from being read back, if anything.
  BookFault order(std::vector<size_t>& numbers) const;

 private:
  const SqliteDB& db_;
  BookFault fault_ = BookFault::None;  // of making the table
  SqliteDataset insert_;
  std::int64_t added_ = 0;
};

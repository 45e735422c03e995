// The lookup of each folder's rows, in SQLite's temporary database.
#include "bookdb/RowLookup.h"

#include <string>

#include "bookdb/ReadableRows.h"

namespace {

constexpr const char* kIndex =
    "CREATE INDEX temp.vellumix_rows_by_folder ON vellumix_rows (folderId, rank)";
constexpr const char* kRowsOfFolder =
    "SELECT row, isCategory FROM temp.vellumix_rows WHERE folderId=?1 AND live "
    "ORDER BY rank, rowid";
constexpr const char* kCountOfFolder =
    "SELECT COUNT(*) FROM temp.vellumix_rows WHERE folderId=?1 AND isCategory=?2";

struct KeyCopyResult {
  bool copied = false;    // the lookup holds the keys of every row that can be read
  bool rowsLost = false;  // rows were passed over on pages that cannot be read
  BookFault fault = BookFault::None;
};

// Copies the keys of every row of `source` that can be read: all at once, or, when that fails
// part-way on a page that cannot be read, row by row over the rows that still can. A row is
// copied by itself with an exact match: a range would also step to the next row, which may sit
// on a page that cannot be read.
KeyCopyResult copyKeys(const SqliteDB& db, const RowLookup::KeySource& source) {
  const std::string insert = "INSERT INTO temp.vellumix_rows " + std::string(source.keys);
  auto all = db.Query(insert + " ORDER BY rowid");
  if (!all.isReady()) return {};
  const BookFault fault = runToEnd(all);
  if (fault == BookFault::None) return {true, false, BookFault::None};
  if (fault != BookFault::Unreadable) return {false, false, fault};
  auto one = db.Query(insert + " WHERE rowid=?1");
  for (const std::int64_t rowid : readableRowids(db, source.table)) {
    one.Bind(1, rowid);
    runToEnd(one);
    if (endingFault(one) != BookFault::None) return {false, true, endingFault(one)};
  }
  return {true, true, BookFault::None};
}

}  // namespace

BookFault RowLookup::build(std::string_view columns, std::span<const KeySource> sources) {
  auto made = db_.Query("CREATE TEMP TABLE vellumix_rows AS " + std::string(columns));
  const BookFault fault = runToEnd(made);
  if (fault != BookFault::None) return fault == BookFault::Unreadable ? BookFault::None : fault;
  for (size_t s = 0; s < sources.size() && s < kMaxSources; ++s) {
    const KeyCopyResult result = copyKeys(db_, sources[s]);
    rowsLost_[s] = result.rowsLost;
    if (result.fault != BookFault::None) return result.fault;
    if (!result.copied) return BookFault::None;
  }
  // Without its index the lookup still answers, by a scan per folder.
  auto indexed = db_.Query(kIndex);
  if (runToEnd(indexed) == BookFault::Stopped) return BookFault::Stopped;
  ready_ = true;
  rowsOfFolder_ = db_.Query(kRowsOfFolder);
  countOfFolder_ = db_.Query(kCountOfFolder);
  return BookFault::None;
}

SqliteDataset& RowLookup::rowsOf(std::string_view utf8FolderId) {
  rowsOfFolder_.Bind(1, utf8FolderId);
  return rowsOfFolder_;
}

std::optional<std::int64_t> RowLookup::countOf(std::string_view utf8FolderId, bool categories) {
  if (!countOfFolder_.Bind(1, utf8FolderId) ||
      !countOfFolder_.Bind(2, std::int64_t{categories ? 1 : 0}) || !countOfFolder_.MoveNext())
    return std::nullopt;
  return toInt64(countOfFolder_.ReadBytes(1));
}

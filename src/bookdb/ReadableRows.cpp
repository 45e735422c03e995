// Reading a book on past pages that cannot be read.
#include "bookdb/ReadableRows.h"

#include <charconv>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t kFirstRowid = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLastRowid = std::numeric_limits<std::int64_t>::max();

// How far `to` lies beyond `from`, and a rowid that far beyond: rowids span the whole 64-bit
// range, whose width no signed difference holds.
std::uint64_t distance(std::int64_t from, std::int64_t to) {
  return static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
}

std::int64_t advance(std::int64_t from, std::uint64_t by) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + by);
}

}  // namespace

BookFault endingFault(const SqliteDataset& statement) {
  const BookFault fault = statement.fault();
  return fault == BookFault::WorkingSpace || fault == BookFault::Stopped ? fault : BookFault::None;
}

BookFault runToEnd(SqliteDataset& statement) {
  if (!statement.isReady()) return BookFault::Unreadable;
  while (statement.MoveNext()) {
  }
  return statement.fault();
}

std::optional<std::int64_t> toInt64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::int64_t> readableRowids(const SqliteDB& db, std::string_view table) {
  std::vector<std::int64_t> rowids;
  auto scan =
      db.Query("SELECT rowid FROM " + std::string(table) + " WHERE rowid>=?1 ORDER BY rowid");
  const auto stopped = [&scan] { return endingFault(scan) != BookFault::None; };
  // Reading can start at `from` when seeking there finds a row or the end without an error.
  const auto canStartAt = [&scan](std::int64_t from) {
    scan.Bind(1, from);
    return scan.MoveNext() || !scan.failed();
  };
  std::int64_t from = kFirstRowid;
  while (scan.isReady()) {
    scan.Bind(1, from);
    while (scan.MoveNext()) {
      const auto rowid = toInt64(scan.ReadBytes(1));
      if (rowid) rowids.push_back(*rowid);
    }
    if (!scan.failed() || stopped()) break;
    // The page after the last row read cannot be read. Seeking beyond it lands on the next page
    // that can: find the first start that does, doubling the step, then halving it back.
    const bool readSome = !rowids.empty() && rowids.back() >= from;
    if (readSome && rowids.back() == kLastRowid) break;
    std::int64_t failing = readSome ? rowids.back() + 1 : from;
    if (canStartAt(failing)) {
      // A fresh seek gets past what the scan could not: go on from there, always forward.
      if (readSome) {
        from = failing;
        continue;
      }
      if (failing == kLastRowid) break;
      from = failing + 1;
      continue;
    }
    std::optional<std::int64_t> working;
    for (std::uint64_t step = 1; !working && !stopped(); step *= 2) {
      const std::int64_t probe =
          step >= distance(failing, kLastRowid) ? kLastRowid : advance(failing, step);
      if (canStartAt(probe)) {
        working = probe;
      } else if (probe == kLastRowid) {
        break;
      } else {
        failing = probe;
      }
    }
    if (!working) break;
    while (distance(failing, *working) > 1 && !stopped()) {
      const std::int64_t middle = advance(failing, distance(failing, *working) / 2);
      if (canStartAt(middle))
        working = middle;
      else
        failing = middle;
    }
    if (stopped()) break;
    from = *working;
  }
  return rowids;
}

SqliteSort::SqliteSort(const SqliteDB& db) : db_(db) {
  // A value column without a type keeps each value's own, so that it sorts as the book's would.
  for (const char* sql : {"DROP TABLE IF EXISTS temp.vellumix_sort",
                          "CREATE TEMP TABLE vellumix_sort (number INTEGER PRIMARY KEY, value)"}) {
    auto statement = db_.Query(sql);
    fault_ = runToEnd(statement);
    if (fault_ != BookFault::None) return;
  }
  insert_ = db_.Query("INSERT INTO temp.vellumix_sort VALUES (?1, ?2)");
}

BookFault SqliteSort::add(const SqliteDataset& row, int column) {
  if (fault_ != BookFault::None) return fault_;
  if (!insert_.Bind(1, added_) || !insert_.Bind(2, row, column)) return BookFault::Unreadable;
  const BookFault fault = runToEnd(insert_);
  if (fault == BookFault::None) ++added_;
  return fault;
}

BookFault SqliteSort::order(std::vector<size_t>& numbers) const {
  numbers.clear();
  if (fault_ != BookFault::None) return fault_;
  auto sorted = db_.Query("SELECT number FROM temp.vellumix_sort ORDER BY value, number");
  while (sorted.MoveNext()) {
    const auto number = toInt64(sorted.ReadBytes(1));
    if (number) numbers.push_back(static_cast<size_t>(*number));
  }
  return sorted.isReady() ? sorted.fault() : BookFault::Unreadable;
}

// The lookup of each folder's rows: a table in SQLite's temporary database, beside the book,
// that lists every row of the book's article and category tables by folder, rank and rowid. A
// folder's rows are then found in rank order without a scan of the book per folder; the lookup
// holds only what sits at the start of each row, so that one damaged content page costs one
// article; and a damaged book cannot spoil a database of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "bookdb/SqliteDB.h"

class RowLookup {
 public:
  // Where the keys of one table come from: `keys` selects folder id, rank, rowid, whether the row
  // is a category and whether it is live, from `table`, with neither a WHERE nor an ORDER BY.
  struct KeySource {
    const char* table;
    const char* keys;
  };

  // `db` is borrowed for as long as the lookup lives.
  explicit RowLookup(const SqliteDB& db) : db_(db) {}

  // Makes the lookup, its columns typed as `columns` gives them (a query of the same five columns
  // that yields no row), and copies into it the keys of every row of each source that can be
  // read: all at once, or row by row past pages that cannot be. Rows go in rowid order, source
  // by source, so that rows of equal rank keep that order. None unless the working space failed
  // or a stop came; a lookup that a damaged book keeps from being made is simply not ready().
  BookFault build(std::string_view columns, std::span<const KeySource> sources);
  bool ready() const { return ready_; }
  // Whether building it passed over rows of sources[source] on pages that cannot be read.
  bool rowsLost(size_t source) const { return source < kMaxSources && rowsLost_[source]; }

  // The live rows of one folder in rank order, each as its rowid (column 1) and whether it is a
  // category (column 2, "1" for one); a record set that is not ready when the lookup is not.
  SqliteDataset& rowsOf(std::string_view utf8FolderId);
  // How many rows of one folder the lookup holds, categories or articles, deleted or live.
  std::optional<std::int64_t> countOf(std::string_view utf8FolderId, bool categories);

 private:
  static constexpr size_t kMaxSources = 2;

  const SqliteDB& db_;
  bool ready_ = false;
  bool rowsLost_[kMaxSources] = {};
  SqliteDataset rowsOfFolder_;
  SqliteDataset countOfFolder_;
};

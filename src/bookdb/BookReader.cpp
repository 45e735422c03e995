// The book's schema as the export reads it: its tables, columns and queries.
#include "bookdb/BookReader.h"

#include "bookdb/ReadableRows.h"

namespace {

// The folders exported: neither deleted nor the trash.
constexpr std::string_view kLiveFolder = "Folder.deleted=0 AND Folder.id IS NOT 'PW_Trash'";
const std::string kFolderQuery = "SELECT name, id FROM Folder WHERE " + std::string(kLiveFolder);
const std::string kFolderByRowid = kFolderQuery + " AND rowid=?1";
// The articles the walk will meet, folder row by folder row.
const std::string kArticleCountQuery =
    "SELECT COUNT(*) FROM Folder JOIN Article ON Article.folderId = Folder.id WHERE " +
    std::string(kLiveFolder) + " AND Article.deleted=0";

// Nobody else opens the private copy: one lock held for the whole walk instead of one taken per
// query, and no waiting for the disk, since the copy is thrown away. The page cache holds the
// inner pages of a large book's table, which every row's lookup passes through. Cells are checked
// against their page as they are read, so that a damaged page is told as such.
constexpr const char* kWorkingCopySetup[] = {
    "PRAGMA locking_mode=EXCLUSIVE",
    "PRAGMA synchronous=OFF",
    "PRAGMA cache_size=-8192",
    "PRAGMA cell_size_check=ON",
};

// The lookup's columns: the folder id takes the type of the book's own column, so that it
// compares as it does in the book; the rank takes none, so that ranks of any type sort as the
// book's own query sorts them.
constexpr const char* kLookupColumns =
    "SELECT folderId, +rank AS rank, 0 AS row, 0 AS isCategory, 1 AS live FROM Article WHERE 0";
// Articles first. Deleted categories are kept too, so that the rows read can be counted against
// the book's index; whether an article is deleted is asked when it is read: in a book the flag
// may come after the content, and a content page that cannot be read must cost that article
// only.
constexpr RowLookup::KeySource kLookupSources[] = {
    {"Article", "SELECT folderId, rank, rowid, 0, 1 FROM Article"},
    {"Category", "SELECT folderId, rank, rowid, 1, deleted=0 FROM Category"},
};
constexpr size_t kArticleSource = 0;
constexpr size_t kCategorySource = 1;
constexpr const char* kArticleByRowid =
    "SELECT title, extension, deleted=0, content FROM Article WHERE rowid=?1";
constexpr const char* kArticleHeadByRowid = "SELECT title, extension FROM Article WHERE rowid=?1";
constexpr const char* kCategoryByRowid = "SELECT name FROM Category WHERE rowid=?1";
// A folder's rows by the book's own query, for tables that cannot be read by rowid: a page that
// cannot be read ends the folder.
constexpr const char* kRowsOfFolderByQuery =
    "SELECT title, extension, rank, content, 0 AS isCategory FROM Article "
    "WHERE deleted=0 AND folderId=?1 "
    "UNION ALL SELECT name, '', rank, '', 1 FROM Category WHERE deleted=0 AND folderId=?1 "
    "ORDER BY rank";
// The same rows in the order the tables keep them, for a folder whose rows cannot all be read:
// each table is read up to its first page that cannot be, and the rows then put in rank order.
constexpr const char* kFolderRowsUnsorted[] = {
    "SELECT title, extension, rank, content, 0 FROM Article WHERE deleted=0 AND folderId=?1",
    "SELECT name, '', rank, '', 1 FROM Category WHERE deleted=0 AND folderId=?1",
};
constexpr int kRankColumn = 3;

// The row a folder's query is on: its columns are title, extension, rank, content and whether it
// is a category.
BookRow rowOfFolderQuery(const SqliteDataset& query) {
  BookRow row;
  row.utf8Title = query.ReadBytes(1);
  if (query.ReadBytes(5) == "1") {
    row.kind = BookRow::Kind::Category;
    return row;
  }
  bool contentRead = false;
  row.isTxt = query.ReadBytes(2) == "txt";
  row.content = query.ReadBytes(4, &contentRead);
  if (!contentRead) row.kind = BookRow::Kind::UnreadableArticle;
  return row;
}

// What the book declares a table to be, from its schema.
enum class TableShape {
  NotATable,   // missing, a view, a virtual or a shadow table
  Table,       // an ordinary table that cannot be read by rowid
  RowidTable,  // an ordinary table whose rows are found by rowid
};

TableShape shapeOf(const SqliteDB& db, const char* table) {
  auto kind = db.Query("SELECT type, wr FROM pragma_table_list(?1) WHERE schema='main'");
  kind.Bind(1, table);
  if (!kind.MoveNext() || kind.ReadBytes(1) != "table") return TableShape::NotATable;
  if (kind.ReadBytes(2) != "0") return TableShape::Table;  // WITHOUT ROWID
  // A column of that name hides the rowid.
  auto shadowing =
      db.Query("SELECT 1 FROM pragma_table_xinfo(?1, 'main') WHERE name='rowid' COLLATE NOCASE");
  shadowing.Bind(1, table);
  if (shadowing.MoveNext() || shadowing.failed()) return TableShape::Table;
  return TableShape::RowidTable;
}

// The name of an index on `table` whose first column is folderId and that lists every row;
// empty when there is none.
std::string folderIndexOf(const SqliteDB& db, const char* table) {
  auto index = db.Query(
      "SELECT il.name FROM pragma_index_list(?1) AS il, pragma_index_info(il.name) AS ii "
      "WHERE ii.seqno=0 AND ii.name='folderId' COLLATE NOCASE AND il.partial=0 LIMIT 1");
  index.Bind(1, table);
  return index.MoveNext() ? index.ReadBytes(1) : std::string();
}

std::string quotedName(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

BookFault BookReader::execute(const char* sql) {
  auto statement = db_.Query(sql);
  return runToEnd(statement);
}

bool BookReader::open(std::wstring_view path) {
  if (!db_.Open(path)) return false;
  for (const char* setup : kWorkingCopySetup) execute(setup);
  const TableShape folder = shapeOf(db_, "Folder");
  const TableShape article = shapeOf(db_, "Article");
  const TableShape category = shapeOf(db_, "Category");
  if (folder == TableShape::NotATable || article == TableShape::NotATable ||
      category == TableShape::NotATable) {
    db_.Close();
    return false;
  }
  foldersByRowid_ = folder == TableShape::RowidTable;
  rowsByRowid_ = article == TableShape::RowidTable && category == TableShape::RowidTable;
  return true;
}

BookFault BookReader::buildLookup() {
  if (!rowsByRowid_) {
    folderQuery_ = db_.Query(kRowsOfFolderByQuery);
    return BookFault::None;
  }
  const BookFault fault = lookup_.build(kLookupColumns, kLookupSources);
  if (fault != BookFault::None) return fault;
  article_ = db_.Query(kArticleByRowid);
  articleHead_ = db_.Query(kArticleHeadByRowid);
  category_ = db_.Query(kCategoryByRowid);
  return BookFault::None;
}

BookReader::Status BookReader::readFolders(std::vector<BookFolder>& folders) {
  const Status status = readLiveFolders(folders);
  for (const auto& folder : folders)
    if (folder.utf8Id.find('\'') != std::string::npos) return Status::TamperedIds;
  return status;
}

BookReader::Status BookReader::readLiveFolders(std::vector<BookFolder>& folders) {
  folders.clear();
  auto rows = db_.Query(kFolderQuery);
  if (!rows.isReady()) return Status::Unreadable;
  while (rows.MoveNext()) folders.push_back({rows.ReadBytes(2), rows.ReadBytes(1)});
  if (!rows.failed()) return Status::Complete;
  if (endingFault(rows) != BookFault::None) return Status::Unreadable;

  // Part of the table cannot be read: take, in the same order, every folder that can.
  if (foldersByRowid_) {
    auto byRowid = db_.Query(kFolderByRowid);
    if (byRowid.isReady()) {
      folders.clear();
      for (const std::int64_t rowid : readableRowids(db_, "Folder")) {
        byRowid.Bind(1, rowid);
        if (byRowid.MoveNext()) folders.push_back({byRowid.ReadBytes(2), byRowid.ReadBytes(1)});
      }
    }
  }
  return folders.empty() ? Status::Unreadable : Status::Damaged;
}

int BookReader::countArticles() {
  auto count = db_.Query(kArticleCountQuery);
  if (!count.MoveNext()) return 0;
  return static_cast<int>(toInt64(count.ReadBytes(1)).value_or(0));
}

std::vector<LostRows> BookReader::lostRows(const std::vector<BookFolder>& folders) {
  if (!lookup_.ready()) return {};
  std::vector<LostRows> lost(folders.size());
  const struct {
    size_t source;
    int LostRows::*count;
  } tables[] = {{kArticleSource, &LostRows::articles}, {kCategorySource, &LostRows::categories}};
  for (const auto& table : tables) {
    if (!lookup_.rowsLost(table.source)) continue;
    const char* name = kLookupSources[table.source].table;
    const std::string index = folderIndexOf(db_, name);
    if (index.empty()) return {};
    // Counting by folder id alone reads the index and never the table's own pages.
    auto listed = db_.Query("SELECT COUNT(*) FROM " + quotedName(name) + " INDEXED BY " +
                            quotedName(index) + " WHERE folderId=?1");
    for (size_t f = 0; f < folders.size(); ++f) {
      listed.Bind(1, folders[f].utf8Id);
      if (!listed.MoveNext()) return {};
      const auto inIndex = toInt64(listed.ReadBytes(1));
      const auto inLookup = lookup_.countOf(folders[f].utf8Id, table.source == kCategorySource);
      if (!inIndex || !inLookup) return {};
      if (*inIndex > *inLookup) lost[f].*table.count += static_cast<int>(*inIndex - *inLookup);
    }
  }
  return lost;
}

BookReader::FolderResult BookReader::readFolder(std::string_view utf8FolderId,
                                                const std::function<void(BookRow&)>& onRow) {
  return rowsByRowid_ ? readFolderByLookup(utf8FolderId, onRow)
                      : readFolderByQuery(utf8FolderId, onRow);
}

BookReader::FolderResult BookReader::readFolderByQuery(std::string_view utf8FolderId,
                                                       const std::function<void(BookRow&)>& onRow) {
  if (!folderQuery_.Bind(1, utf8FolderId)) return {false, BookFault::None};
  bool handedOver = false;
  while (folderQuery_.MoveNext()) {
    handedOver = true;
    BookRow row = rowOfFolderQuery(folderQuery_);
    onRow(row);
  }
  if (!folderQuery_.failed()) return {true, BookFault::None};
  if (endingFault(folderQuery_) != BookFault::None || handedOver)
    return {false, endingFault(folderQuery_)};
  return readFolderUnsorted(utf8FolderId, onRow);
}

BookReader::FolderResult BookReader::readFolderUnsorted(
    std::string_view utf8FolderId, const std::function<void(BookRow&)>& onRow) {
  std::vector<BookRow> rows;
  SqliteSort byRank(db_);
  for (const char* sql : kFolderRowsUnsorted) {
    auto scan = db_.Query(sql);
    scan.Bind(1, utf8FolderId);
    while (scan.MoveNext()) {
      if (const BookFault fault = byRank.add(scan, kRankColumn); fault != BookFault::None)
        return {false, fault == BookFault::Unreadable ? BookFault::None : fault};
      rows.push_back(rowOfFolderQuery(scan));
    }
    if (endingFault(scan) != BookFault::None) return {false, endingFault(scan)};
  }
  std::vector<size_t> order;
  if (const BookFault fault = byRank.order(order); fault != BookFault::None)
    return {false, fault == BookFault::Unreadable ? BookFault::None : fault};
  for (const size_t row : order) onRow(rows[row]);
  return {false, BookFault::None};
}

BookReader::FolderResult BookReader::readFolderByLookup(
    std::string_view utf8FolderId, const std::function<void(BookRow&)>& onRow) {
  if (!lookup_.ready()) return {false, BookFault::None};
  SqliteDataset& folderRows = lookup_.rowsOf(utf8FolderId);
  bool complete = true;
  while (folderRows.MoveNext()) {
    const auto rowid = toInt64(folderRows.ReadBytes(1));
    const bool isCategory = folderRows.ReadBytes(2) == "1";
    if (!rowid) continue;
    BookRow row;
    if (isCategory) {
      // Without its name, the articles after it have no place: the rest of the folder waits.
      category_.Bind(1, *rowid);
      if (!category_.MoveNext()) return {false, endingFault(category_)};
      row.kind = BookRow::Kind::Category;
      row.utf8Title = category_.ReadBytes(1);
      onRow(row);
      continue;
    }
    article_.Bind(1, *rowid);
    if (article_.MoveNext()) {
      if (article_.ReadBytes(3) != "1") continue;  // deleted
      bool contentRead = false;
      row.utf8Title = article_.ReadBytes(1);
      row.isTxt = article_.ReadBytes(2) == "txt";
      row.content = article_.ReadBytes(4, &contentRead);
      row.kind = contentRead ? BookRow::Kind::Article : BookRow::Kind::UnreadableArticle;
      if (!contentRead) row.content.clear();
      onRow(row);
    } else if (article_.failed()) {
      if (endingFault(article_) != BookFault::None) return {false, endingFault(article_)};
      articleHead_.Bind(1, *rowid);
      if (!articleHead_.MoveNext()) {
        if (endingFault(articleHead_) != BookFault::None) return {false, endingFault(articleHead_)};
        complete = false;  // not even its title: the folder is told instead
        continue;
      }
      row.kind = BookRow::Kind::UnreadableArticle;
      row.utf8Title = articleHead_.ReadBytes(1);
      row.isTxt = articleHead_.ReadBytes(2) == "txt";
      onRow(row);
    }
  }
  return {complete && !folderRows.failed(), endingFault(folderRows)};
}

// Exporting a book again into the folder of its earlier export: real books, real folders, the
// real Recycle Bin.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "export/BookWalker.h"
#include "export/ExportRecord.h"
#include "support/BookBuilder.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "win/ComOwner.h"
#include "win/Handles.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

namespace {

using Tree = std::map<std::string, std::string>;

struct Row {
  const char* folder;  // "f1" (卷一) or "f2" (卷二)
  std::string title;
  std::string text;  // none for a category
  bool category = false;
};

Notice info(const std::wstring& text) { return {text, L"提示", MB_ICONINFORMATION}; }

// How many items of that name the Recycle Bin holds, as the shell lists it.
int inRecycleBin(const std::wstring& name) {
  // COM for this look alone: the exports themselves need none.
  struct Com {
    Com() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~Com() { CoUninitialize(); }
  } com;
  int found = 0;
  IShellFolder* desktopRaw = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktopRaw))) return 0;
  const ComOwner<IShellFolder> desktop(desktopRaw);
  LPITEMIDLIST binId = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binId))) return 0;
  IShellFolder* binRaw = nullptr;
  const HRESULT bound = desktop->BindToObject(binId, nullptr, IID_IShellFolder,
                                              reinterpret_cast<void**>(&binRaw));
  CoTaskMemFree(binId);
  if (FAILED(bound)) return 0;
  const ComOwner<IShellFolder> bin(binRaw);
  IEnumIDList* itemsRaw = nullptr;
  if (bin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                       &itemsRaw) != S_OK)
    return 0;
  const ComOwner<IEnumIDList> items(itemsRaw);
  for (LPITEMIDLIST item = nullptr; items->Next(1, &item, nullptr) == S_OK;) {
    STRRET shown{};
    wchar_t text[MAX_PATH] = L"";
    if (SUCCEEDED(bin->GetDisplayNameOf(item, SHGDN_INFOLDER, &shown)))
      StrRetToBufW(&shown, item, text, MAX_PATH);
    CoTaskMemFree(item);
    if (name == text || name == std::wstring(text) + L".txt") ++found;
  }
  return found;
}

class ExportUpdateTest : public ::testing::Test {
 protected:
  // The book, with the same folders (and so the same book) every time unless told otherwise.
  void build(const std::vector<Row>& rows, const char* firstId = "f1", const char* secondId = "f2") {
    BookBuilder book(book_);
    book.folder(firstId, "卷一").folder(secondId, "卷二");
    double rank = 0;
    for (const Row& row : rows) {
      const char* folder = std::string_view(row.folder) == "f1" ? firstId : secondId;
      if (row.category)
        book.category(folder, row.title, ++rank);
      else
        book.article(folder, row.title, "txt", ++rank, row.text);
    }
  }

  Notice exportInto(const std::wstring& folder) {
    RecordingUi ui;
    ui.chosenFolder = folder;
    ui.exportOptions = options_;
    BookWalker(ui).run(book_);
    changes_ = ui.lastChanges;
    return ui.notices.empty() ? Notice{} : ui.notices.back();
  }
  Notice exportAgain() { return exportInto(out_.path()); }

  // The tree a fresh export of the book makes.
  Tree freshTree() {
    TempDir fresh(L"新导出");
    exportInto(fresh.path());
    Tree tree = readTree(fresh.path());
    if (tree.contains("toc.html")) tree["toc.html"] = tocFor(tree["toc.html"], fresh.path());
    return tree;
  }
  // toc.html names its export folder: as if it had been written for `out_`.
  std::string tocFor(std::string toc, const std::wstring& folder) const {
    const std::string from = wideToUtf8(folder), to = wideToUtf8(out_.path());
    if (const size_t at = toc.find(from); at != std::string::npos) toc.replace(at, from.size(), to);
    return toc;
  }

  std::map<std::string, FileStamp> stamps() const {
    std::map<std::string, FileStamp> found;
    for (const auto& [path, bytes] : readTree(out_.path()))
      if (!path.ends_with('/'))
        found[path] = fileStampOf(out_.path() + L"\\" + utf8ToWide(path)).value_or(FileStamp{});
    return found;
  }

  // Every file the record lists is on the disk as the record says.
  void expectRecordTrueToDisk() const { expectRecordTrueTo(out_.path()); }
  static void expectRecordTrueTo(const std::wstring& folder) {
    const std::optional<ExportRecord> record = readExportRecord(folder);
    ASSERT_TRUE(record);
    for (const RecordedFile& file : record->files) {
      SCOPED_TRACE(wideToUtf8(file.path));
      const std::wstring path = joinPath(folder, file.path);
      EXPECT_EQ(fileStampOf(path), file.stamp);
      EXPECT_EQ(hashOfFile(path), file.hash);
    }
    for (const std::wstring& directory : record->directories)
      EXPECT_TRUE(isDirectoryWide(joinPath(folder, directory))) << wideToUtf8(directory);
  }

  PrivateTempDirectory temp_;
  TempDir books_{L"书籍"};
  TempDir out_{L"导出"};
  const std::wstring book_ = books_ / L"书.db";
  ExportOptions options_;
  ExportChanges changes_;
};

// Every file of `folder` (chapters "章<i>" of 卷一) holds its chapter's new text from `book` or
// its old one, `oldText(i)`, and no other bytes: how many hold the new.
int wholeOldOrNew(const std::wstring& folder, const std::vector<Row>& book,
                  const std::function<std::string(int)>& oldText) {
  int renewed = 0;
  for (const auto& [path, bytes] : readTree(folder)) {
    if (path.ends_with('/')) continue;
    EXPECT_TRUE(path.starts_with("卷一/章")) << path;
    if (!path.starts_with("卷一/章")) continue;
    const int i = std::stoi(path.substr(std::string("卷一/章").size()));
    if (bytes == book[i].text)
      ++renewed;
    else
      EXPECT_EQ(bytes, oldText(i)) << path;
  }
  return renewed;
}

const std::vector<Row> kNovel = {
    {"f1", "序章", "序章正文"},
    {"f1", "第一章", "第一章正文"},
    {"f1", "第二章", "第二章正文"},
    {"f2", "尾声", "尾声正文"},
};

TEST_F(ExportUpdateTest, AFreshExportLeavesAHiddenRecordOfWhatItWrote) {
  build(kNovel);
  options_.exportChapterList = true;
  EXPECT_EQ(exportAgain(), info(L"完成。"));
  EXPECT_FALSE(changes_.update);
  const DWORD attributes = GetFileAttributesW((out_ / L".vellumix-export").c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  const std::optional<ExportRecord> record = readExportRecord(out_.path());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->files.size(), 5u);  // four articles and toc.html
  EXPECT_EQ(record->directories.size(), 2u);
  expectRecordTrueToDisk();
  // Never the book's text.
  const std::string bytes = readFileBytes(out_ / L".vellumix-export");
  EXPECT_EQ(bytes.find("正文"), std::string::npos);
}

// Each row: the book the second export finds, what the user is told, which of the first
// export's files keep their bytes and time, and which go to the Recycle Bin.
TEST_F(ExportUpdateTest, AnExportAgainChangesOnlyWhatChanged) {
  struct Case {
    const char* name;
    bool numbered;
    std::vector<Row> book;
    std::wstring notice;
    std::vector<const char*> untouched;  // files of the first export left as they were
    std::vector<const char*> recycled;   // files of the first export in the Recycle Bin
  };
  const Case cases[] = {
      {"the same book", false, kNovel, L"完成：未变 4 篇。",
       {"卷一/序章.txt", "卷一/第一章.txt", "卷一/第二章.txt", "卷二/尾声.txt"}, {}},
      {"one article changed", false,
       {{"f1", "序章", "序章正文"},
        {"f1", "第一章", "第一章改过的正文"},
        {"f1", "第二章", "第二章正文"},
        {"f2", "尾声", "尾声正文"}},
       L"完成：更新 1 篇，未变 3 篇。",
       {"卷一/序章.txt", "卷一/第二章.txt", "卷二/尾声.txt"},
       {}},
      {"a chapter inserted at the front, numbered", true,
       {{"f1", "楔子", "楔子正文"},
        {"f1", "序章", "序章正文"},
        {"f1", "第一章", "第一章正文"},
        {"f1", "第二章", "第二章正文"},
        {"f2", "尾声", "尾声正文"}},
       L"完成：新增 1 篇，改名或移动 3 篇，未变 1 篇。",
       {"卷二/1. 尾声.txt"},
       {}},
      // The second article's file is moved to the first's name; the first's bytes are written
      // under the second's name only once that move is done.
      {"two articles' texts swapped", false,
       {{"f1", "序章", "第一章正文"},
        {"f1", "第一章", "序章正文"},
        {"f1", "第二章", "第二章正文"},
        {"f2", "尾声", "尾声正文"}},
       L"完成：新增 1 篇，改名或移动 1 篇，未变 2 篇。",
       {"卷一/第二章.txt", "卷二/尾声.txt"},
       {}},
      {"an article deleted", false,
       {{"f1", "序章", "序章正文"}, {"f1", "第二章", "第二章正文"}, {"f2", "尾声", "尾声正文"}},
       L"完成：未变 3 篇；1 个旧文件已移入回收站。",
       {"卷一/序章.txt", "卷一/第二章.txt", "卷二/尾声.txt"},
       {"卷一/第一章.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    options_.numberFileNames = c.numbered;
    build(kNovel);
    exportAgain();
    const std::map<std::string, FileStamp> before = stamps();
    std::map<std::string, int> inBin;
    for (const char* path : c.recycled) {
      const std::wstring name = utf8ToWide(path);
      inBin[path] = inRecycleBin(name.substr(name.rfind(L'/') + 1));
    }
    build(c.book);
    EXPECT_EQ(exportAgain(), info(c.notice));
    EXPECT_TRUE(changes_.update);
    const Tree tree = readTree(out_.path());
    EXPECT_EQ(tree, freshTree());
    const std::map<std::string, FileStamp> after = stamps();
    for (const char* path : c.untouched) EXPECT_EQ(after.at(path), before.at(path)) << path;
    if (c.numbered) {
      // Moved to their new numbers with their time: none written again.
      EXPECT_EQ(after.at("卷一/2. 序章.txt"), before.at("卷一/1. 序章.txt"));
      EXPECT_EQ(after.at("卷一/4. 第二章.txt"), before.at("卷一/3. 第二章.txt"));
    }
    for (const char* path : c.recycled) {
      EXPECT_FALSE(tree.contains(path));
      const std::wstring name = utf8ToWide(path);
      EXPECT_EQ(inRecycleBin(name.substr(name.rfind(L'/') + 1)), inBin[path] + 1) << path;
    }
    expectRecordTrueToDisk();
  }
}

// A file that cannot be moved (another program holds it open) is written again instead, and
// stays where it was; the next export, once it is let go, recycles it.
TEST_F(ExportUpdateTest, AFileThatCannotBeMovedIsWrittenInstead) {
  options_.numberFileNames = true;
  build(kNovel);
  exportAgain();
  const std::wstring held = out_ / L"卷一\\1. 序章.txt";
  std::vector<Row> book = kNovel;
  book.insert(book.begin(), {"f1", "楔子", "楔子正文"});
  build(book);
  {
    const UniqueHandle open = ownFileHandle(
        CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(open);
    EXPECT_EQ(exportAgain(), info(L"完成：新增 2 篇，改名或移动 2 篇，未变 1 篇。"));
    const Tree tree = readTree(out_.path());
    EXPECT_EQ(tree.at("卷一/2. 序章.txt"), "序章正文");
    EXPECT_EQ(tree.at("卷一/1. 序章.txt"), "序章正文");
    expectRecordTrueToDisk();
  }
  EXPECT_EQ(exportAgain(), info(L"完成：未变 5 篇；1 个旧文件已移入回收站。"));
  EXPECT_EQ(readTree(out_.path()), freshTree());
  expectRecordTrueToDisk();
}

// A record that cannot be written (here a directory holds the name it is written under first) is
// named, and the old one stays as it was.
TEST_F(ExportUpdateTest, ARecordThatCannotBeWrittenIsNamedAndTheOldOneStays) {
  build(kNovel);
  exportAgain();
  const std::string oldRecord = readFileBytes(out_ / L".vellumix-export");
  ASSERT_TRUE(CreateDirectoryW((out_ / L".vellumix-export.new").c_str(), nullptr));
  std::vector<Row> book = kNovel;
  book[1].text = "第一章改过的正文";
  build(book);
  const Notice notice = exportAgain();
  EXPECT_TRUE(notice.text.starts_with(L"完成，但有 1 项未能写出：\r\n.vellumix-export\r\n"))
      << wideToUtf8(notice.text);
  EXPECT_EQ(readFileBytes(out_ / L".vellumix-export"), oldRecord);
  EXPECT_EQ(readTree(out_.path()).at("卷一/第一章.txt"), "第一章改过的正文");
  RemoveDirectoryW((out_ / L".vellumix-export.new").c_str());
}

// A file whose time alone changed (touched, or copied back from a backup) is still the earlier
// export's when its bytes are: its hash decides.
TEST_F(ExportUpdateTest, AFileWhoseTimeAloneChangedIsStillTheExports) {
  build(kNovel);
  exportAgain();
  const std::wstring touched = out_ / L"卷一\\序章.txt";
  {
    UniqueHandle file = ownFileHandle(CreateFileW(touched.c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME lastYear{0x5a1c0000, 0x01dc0000};
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &lastYear));
  }
  EXPECT_EQ(exportAgain(), info(L"完成：未变 4 篇。"));
  // Its bytes changed, as its time did: the user's.
  writeFileBytes(touched, "序章正文！");
  EXPECT_EQ(exportAgain(), info(L"完成：新增 1 篇，未变 3 篇。\r\n"
                                L"以下 1 个文件不是上次导出的原样（你自己的或改动过的），已保留未动：\r\n"
                                L"卷一\\序章.txt"));
  EXPECT_EQ(readFileBytes(touched), "序章正文！");
  expectRecordTrueToDisk();
}

// Two folders of one name share a directory: the second one's files are named beside the
// first one's, which the export wrote itself and never takes for the user's.
TEST_F(ExportUpdateTest, AFolderSharingAnotherOnesDirectoryKeepsItsNames) {
  BookBuilder(book_)
      .folder("f1", "卷一")
      .folder("f2", "卷一")
      .article("f1", "甲", "txt", 1, "第一卷的甲")
      .article("f2", "甲", "txt", 2, "第二卷的甲");
  EXPECT_EQ(exportAgain(), info(L"完成。"));
  EXPECT_EQ(exportAgain(), info(L"完成：未变 2 篇。"));
  const Tree tree = readTree(out_.path());
  EXPECT_EQ(tree.at("卷一/甲.txt"), "第一卷的甲");
  EXPECT_EQ(tree.at("卷一/甲_0.txt"), "第二卷的甲");
  EXPECT_EQ(tree.size(), 3u);  // and the directory
  expectRecordTrueToDisk();
}

TEST_F(ExportUpdateTest, ARenamedCategoryMovesItsFilesAndItsOldDirectoryGoes) {
  build({{"f1", "上篇", "", true}, {"f1", "甲", "甲文"}, {"f1", "乙", "乙文"}});
  exportAgain();
  build({{"f1", "前篇", "", true}, {"f1", "甲", "甲文"}, {"f1", "乙", "乙文"}});
  EXPECT_EQ(exportAgain(), info(L"完成：改名或移动 2 篇，未变 0 篇。"));
  const Tree tree = readTree(out_.path());
  EXPECT_EQ(tree, freshTree());
  EXPECT_FALSE(tree.contains("卷一/上篇/"));
  expectRecordTrueToDisk();
}

TEST_F(ExportUpdateTest, TheUsersFilesAndEditsAreNeverTouched) {
  build(kNovel);
  exportAgain();
  // The user edits one exported file, adds one of their own beside them, and one under a name
  // the next export plans.
  writeFileBytes(out_ / L"卷一\\第一章.txt", "我改过的第一章");
  writeFileBytes(out_ / L"卷一\\我的笔记.txt", "我的");
  writeFileBytes(out_ / L"卷二\\后记.txt", "我写的后记");
  std::vector<Row> book = kNovel;
  book.push_back({"f2", "后记", "书里的后记"});
  book.erase(book.begin() + 2);  // 第二章 goes
  build(book);
  EXPECT_EQ(exportAgain(), info(L"完成：新增 2 篇，未变 2 篇；1 个旧文件已移入回收站。\r\n"
                                L"以下 2 个文件不是上次导出的原样（你自己的或改动过的），已保留未动：\r\n"
                                L"卷一\\第一章.txt\r\n卷二\\后记.txt"));
  const Tree tree = readTree(out_.path());
  EXPECT_EQ(tree.at("卷一/第一章.txt"), "我改过的第一章");
  EXPECT_EQ(tree.at("卷一/第一章_0.txt"), "第一章正文");
  EXPECT_EQ(tree.at("卷一/我的笔记.txt"), "我的");
  EXPECT_EQ(tree.at("卷二/后记.txt"), "我写的后记");
  EXPECT_EQ(tree.at("卷二/后记_0.txt"), "书里的后记");
  EXPECT_FALSE(tree.contains("卷一/第二章.txt"));
  expectRecordTrueToDisk();

  // An edited file that the book no longer needs stays too, and is named.
  writeFileBytes(out_ / L"卷一\\序章.txt", "我改过的序章");
  book.erase(book.begin());
  build(book);
  const Notice notice = exportAgain();
  EXPECT_NE(notice.text.find(L"卷一\\序章.txt"), std::wstring::npos);
  EXPECT_EQ(readFileBytes(out_ / L"卷一\\序章.txt"), "我改过的序章");
  expectRecordTrueToDisk();
}

// Without a record it can use, the export is today's: beside the earlier files, replacing and
// recycling nothing.
TEST_F(ExportUpdateTest, AnotherBooksDamagedOrMissingRecordMakesAFreshExport) {
  const struct {
    const char* name;
    std::string record;  // empty: deleted; "keep": as the first export wrote it
    bool anotherBook;    // the second export is of a book that shares no folder with the first
  } cases[] = {
      {"record deleted", "", false},
      {"damaged record", "vellumix-export\t1\nfile\t12\tx", false},
      {"another program's file", "{\"files\": []}\n", false},
      {"a record of another book", "keep", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    build(kNovel);
    exportAgain();
    const std::wstring record = out_ / L".vellumix-export";
    if (c.record.empty()) {
      DeleteFileW(record.c_str());
    } else if (c.record != "keep") {
      SetFileAttributesW(record.c_str(), FILE_ATTRIBUTE_NORMAL);
      writeFileBytes(record, c.record);
    }
    const std::map<std::string, FileStamp> before = stamps();
    if (c.anotherBook) build(kNovel, "g1", "g2");
    EXPECT_EQ(exportAgain(), info(L"完成。"));
    const Tree tree = readTree(out_.path());
    EXPECT_EQ(tree.at("卷一/序章_0.txt"), "序章正文");
    EXPECT_EQ(tree.at("卷二/尾声_0.txt"), "尾声正文");
    for (const auto& [path, stamp] : before) EXPECT_EQ(stamps().at(path), stamp) << path;
    expectRecordTrueToDisk();
  }
}

TEST_F(ExportUpdateTest, TheChapterListIsRewrittenAsAFreshExportWritesIt) {
  options_.exportChapterList = true;
  options_.numberFileNames = true;
  build(kNovel);
  exportAgain();
  build({{"f1", "楔子", "楔子正文"}, {"f1", "上篇", "", true}, {"f1", "序章", "新的序章"}});
  exportAgain();
  const Tree tree = readTree(out_.path());
  const Tree fresh = freshTree();
  EXPECT_EQ(tree.at("toc.html"), fresh.at("toc.html"));
  EXPECT_EQ(tree, fresh);
  expectRecordTrueToDisk();
}

// A stop part-way through an update leaves every file whole, old or new, and a record true to
// the disk; the next export completes the update.
TEST_F(ExportUpdateTest, AStoppedUpdateIsCompletedByTheNextExport) {
  std::vector<Row> book;
  for (int i = 0; i < 300; ++i)
    book.push_back({"f1", "章" + std::to_string(i), "旧" + std::string(2000 + i, 'a')});
  build(book);
  exportAgain();
  for (int i = 0; i < 300; ++i) book[i].text = "新" + std::string(3000 + i, 'b');
  build(book);
  RecordingUi ui;
  ui.chosenFolder = out_.path();
  ui.atProgress = [&] {
    if (ui.progress.back().first >= 40) ui.stop.request_stop();
  };
  BookWalker(ui, ui.stop.get_token()).run(book_);
  ASSERT_FALSE(ui.notices.empty());
  EXPECT_NE(ui.notices.back().text.find(L"已停止导出"), std::wstring::npos);
  const int renewed = wholeOldOrNew(out_.path(), book, [](int i) {
    return "旧" + std::string(2000 + i, 'a');
  });
  EXPECT_GT(renewed, 0);
  EXPECT_LT(renewed, 300);
  expectRecordTrueToDisk();

  EXPECT_EQ(exportAgain().text.substr(0, 2), L"完成");
  EXPECT_EQ(readTree(out_.path()), freshTree());
  expectRecordTrueToDisk();
}

// An update that fills the small disk at W: leaves every file whole, old or new, and a record
// true to the disk; with room again, the next export completes the update.
TEST_F(ExportUpdateTest, AnUpdateThatFillsTheDiskIsCompletedByTheNextExport) {
  if (!smallDiskAtW()) GTEST_SKIP() << "no small disk at W:";
  const std::wstring folder = L"W:\\更新", filler = L"W:\\filler";
  removeDirectoryTree(folder);
  DeleteFileW(filler.c_str());
  createDirectoryTree(folder);
  std::vector<Row> book;
  const auto text = [](char c, int i, size_t size) {
    return std::string(1, c) + std::to_string(i) + std::string(size, c);
  };
  // Many small files: at the end the disk has less room left than the record takes.
  for (int i = 0; i < 400; ++i) book.push_back({"f1", "章" + std::to_string(i), text('a', i, 2000)});
  build(book);
  EXPECT_EQ(exportInto(folder), info(L"完成。"));
  // A megabyte left; the update needs more.
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"W:\\", &free, nullptr, nullptr));
  writeFileBytes(filler, std::string(free.QuadPart - (1u << 20), 'f'));
  for (int i = 0; i < 400; ++i) book[i].text = text('b', i, 6000);
  build(book);
  const Notice full = exportInto(folder);
  EXPECT_TRUE(full.text.starts_with(L"完成，但有 ")) << wideToUtf8(full.text);
  const int renewed =
      wholeOldOrNew(folder, book, [&](int i) { return text('a', i, 2000); });
  EXPECT_GT(renewed, 0);
  EXPECT_LT(renewed, 400);
  const std::optional<ExportRecord> record = readExportRecord(folder);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->files.size(), 400u);
  expectRecordTrueTo(folder);

  DeleteFileW(filler.c_str());
  const Notice completed = exportInto(folder);
  EXPECT_EQ(completed, info(L"完成：更新 " + std::to_wstring(400 - renewed) + L" 篇，未变 " +
                            std::to_wstring(renewed) + L" 篇。"));
  const Tree tree = readTree(folder);
  removeDirectoryTree(folder);
  EXPECT_EQ(tree, freshTree());
}

// Moves take no room: on a disk that one large article fills part-way through an update that
// renames every file, the files the other writer moved meanwhile stay moved, every file is whole,
// and the next export completes the update.
TEST_F(ExportUpdateTest, MovesOnADiskThatFillsStayAndTheNextExportCompletes) {
  if (!smallDiskAtW()) GTEST_SKIP() << "no small disk at W:";
  const std::wstring folder = L"W:\\改名";
  removeDirectoryTree(folder);
  createDirectoryTree(folder);
  options_.numberFileNames = true;
  const auto text = [](int i) { return std::to_string(i) + std::string(2000, 'a'); };
  std::vector<Row> book;
  for (int i = 0; i < 300; ++i) book.push_back({"f1", "章" + std::to_string(i), text(i)});
  build(book);
  EXPECT_EQ(exportInto(folder), info(L"完成。"));
  // A chapter at the front renumbers every file; one chapter grows past the room left, and
  // takes a while to find that out.
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"W:\\", &free, nullptr, nullptr));
  book[100].text = std::string(free.QuadPart + (1u << 20), 'b');
  book.insert(book.begin(), {"f1", "楔子", "楔子正文"});
  build(book);
  EXPECT_EQ(exportInto(folder).text,
            L"完成，但有 1 项未能写出：\r\n章100\r\n"
            L"其余已更新：新增 1 篇，改名或移动 299 篇，未变 0 篇；1 个旧文件已移入回收站。");
  int moved = 0;
  for (const auto& [path, bytes] : readTree(folder)) {
    const size_t chapter = path.find(". 章");
    if (chapter == std::string::npos) continue;
    const int i = std::stoi(path.substr(chapter + std::string(". 章").size()));
    EXPECT_EQ(path, "卷一/" + std::to_string(i + 2) + ". 章" + std::to_string(i) + ".txt");
    EXPECT_EQ(bytes, text(i)) << path;
    ++moved;
  }
  EXPECT_EQ(moved, 299);
  expectRecordTrueTo(folder);

  book[101].text = text(100);
  build(book);
  EXPECT_EQ(exportInto(folder), info(L"完成：新增 1 篇，未变 300 篇。"));
  const Tree completed = readTree(folder);
  removeDirectoryTree(folder);
  EXPECT_EQ(completed, freshTree());
}

}  // namespace

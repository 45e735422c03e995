// Whole exports from a dropped path: packed books unpacked by the program, or by the real 7-Zip of
// this architecture where only 7-Zip can.
#include "export/ExportDriver.h"

#include <gtest/gtest.h>
#include <windows.h>
// winioctl.h needs windows.h first.
#include <winioctl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>

#include "export/SevenZipUnpacker.h"
#include "support/BookBuilder.h"
#include "support/Processes.h"
#include "support/RecordingUi.h"
#include "support/SevenZip.h"
#include "support/TempDir.h"
#include "win/Handles.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

namespace {

using Tree = std::map<std::string, std::string>;

class ExportDriverTest : public ::testing::Test {
 protected:
  ExportDriverTest() {
    ui_.chosenFolder = out_.path();
    registry_.setUserPath(bundledSevenZipFolder());
  }

  // A book database named `dbName` packed as `archive` (inside sub-folder `inner` when given).
  void makeBook(const std::wstring& dbPath) {
    BookBuilder(dbPath)
        .folder("f1", "第一卷")
        .category("f1", "上篇", 1)
        .article("f1", "第一章", "txt", 2, "正文一")
        .article("f1", "笔记", "md", 3, "笔记正文");
  }

  void pack(const std::wstring& archive, const std::wstring& member,
            const std::wstring& switches = L"") {
    const std::wstring format = switches.find(L"-t") == std::wstring::npos ? L"-t7z " : L"";
    ASSERT_EQ(runSevenZip(L"a " + format + switches + L" \"" + archive + L"\" \"" + member + L"\"",
                          work_.path()),
              0u);
  }

  // `archive`: random bytes packed with PPMd (by the program) or BZip2 (only by 7-Zip), which
  // unpack slowly, for longer than a stop takes to come.
  void packSlowBook(const std::wstring& archive = L"Big.pwb",
                    const std::wstring& method = L"PPMd") {
    if (!fileExistsWide(work_ / L"Big.db"))
      BookBuilder(work_ / L"Big.db")
          .folder("f", "卷")
          .exec(
              "INSERT INTO Article (folderId, title, extension, rank, content) "
              "VALUES ('f', '巨', 'txt', 1, randomblob(16000000))");
    pack(work_ / archive, L"Big.db", L"-m0=" + method);
  }

  // No 7-Zip anywhere the program looks.
  void uninstallSevenZip() {
    registry_.setUserPath(std::nullopt);
    registry_.setMachinePath(KEY_WOW64_64KEY, std::nullopt);
    registry_.setMachinePath(KEY_WOW64_32KEY, std::nullopt);
  }

  Tree expectedTree() const {
    return {{"第一卷/", ""},
            {"第一卷/上篇/", ""},
            {"第一卷/上篇/第一章.txt", "正文一"},
            {"第一卷/上篇/笔记.md", "笔记正文"}};
  }

  std::vector<std::wstring> noticeTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& notice : ui_.notices) texts.push_back(notice.text);
    return texts;
  }

  PrivateTempDirectory temp_;
  TempDir work_{L"打包 区"};
  TempDir out_{L"导出"};
  ScopedSevenZipRegistry registry_;
  RecordingUi ui_;
};

TEST_F(ExportDriverTest, PackedBooksAreUnpackedWalkedAndCleanedUp) {
  uninstallSevenZip();
  for (const std::wstring name : {L"Book", L"my.book", L"嘰", L"奬 书"}) {
    SCOPED_TRACE(wideToUtf8(name));
    ui_.notices.clear();
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    makeBook(work_ / (name + L".db"));
    pack(work_ / (name + L".pwb"), name + L".db");
    DeleteFileW((work_ / (name + L".db")).c_str());
    const auto before = temp_.entries();
    ExportDriver(ui_).Run(work_ / (name + L".pwb"));
    EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
    EXPECT_EQ(readTree(out_.path()), expectedTree());
    EXPECT_EQ(temp_.entries(), before);
  }
}

// Every packing the program reads itself exports exactly as the database dropped alone, with no
// 7-Zip installed: one coder streamed through a window smaller than the book, filter chains
// decoded in memory, and a solid block where the book is not the first file.
TEST_F(ExportDriverTest, EveryPackingTheProgramReadsExportsAsTheDatabaseDoes) {
  uninstallSevenZip();
  {
    BookBuilder book(work_ / L"Book.db");
    book.folder("f1", "第一卷").folder("f2", "第二卷").category("f2", "下篇", 1);
    for (int i = 0; i < 60; ++i) {
      std::string text;
      for (int j = 0; text.size() < 40000; ++j)
        text += std::to_string(i * 7 + j * j % 97) + "文字" + std::string(j % 5, 'a');
      book.article(i % 2 ? "f1" : "f2", "章" + std::to_string(i), i % 3 ? "txt" : "md", i, text);
    }
  }
  TempDir expected(L"期望");
  ui_.chosenFolder = expected.path();
  ExportDriver(ui_).Run(work_ / L"Book.db");
  ASSERT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
  const Tree tree = readTree(expected.path());
  ASSERT_GE(tree.size(), 60u);
  ui_.chosenFolder = out_.path();

  writeFileBytes(work_ / L"notes.bin", std::string(1500000, 'n'));
  writeFileBytes(work_ / L"z.txt", "after the book");
  const struct {
    const wchar_t* name;
    std::wstring switches;
    std::wstring members = L"Book.db";
  } cases[] = {
      {L"LZMA small window", L"-m0=LZMA:d=64k"},
      {L"LZMA", L"-m0=LZMA"},
      {L"LZMA2 small window", L"-m0=LZMA2:d=64k"},
      {L"LZMA2 large dictionary", L"-m0=LZMA2:d=256m -mx9"},
      {L"LZMA2 in blocks", L"-m0=LZMA2:d=64k:c=256k -mmt=2"},
      {L"PPMd", L"-m0=PPMd"},
      {L"Copy", L"-m0=Copy"},
      {L"BCJ LZMA2", L"-m0=BCJ -m1=LZMA2"},
      {L"BCJ2", L"-m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3"},
      {L"Delta LZMA", L"-m0=Delta:4 -m1=LZMA"},
      {L"solid", L"-ms=on -m0=LZMA2:d=64k", L"notes.bin\" \"Book.db\" \"z.txt"},
  };
  const auto before = temp_.entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(wideToUtf8(c.name));
    const std::wstring archive = std::wstring(c.name) + L".pwb";
    pack(work_ / archive, c.members, c.switches);
    ui_.notices.clear();
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    ExportDriver(ui_).Run(work_ / archive);
    EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
    EXPECT_TRUE(readTree(out_.path()) == tree);
    EXPECT_EQ(temp_.entries(), before);
  }
}

// A packed book whose data turns out damaged while the folder is chosen is told at the OK, and
// nothing is written.
TEST_F(ExportDriverTest, ADamagedEntryIsToldAtTheOkWithNothingWritten) {
  uninstallSevenZip();
  BookBuilder(work_ / L"Book.db")
      .folder("f1", "第一卷")
      .article("f1", "长章", "txt", 1, std::string(300000, 'x') + "尾");
  const auto before = temp_.entries();
  for (const wchar_t* method : {L"LZMA2", L"PPMd", L"Copy", L"BCJ -m1=LZMA"}) {
    SCOPED_TRACE(wideToUtf8(method));
    pack(work_ / L"Book.pwb", L"Book.db", L"-m0=" + std::wstring(method));
    std::string bytes = readFileBytes(work_ / L"Book.pwb");
    bytes[32 + (bytes.size() - 32) / 3] ^= 0x10;  // in the packed data, before the entry list
    writeFileBytes(work_ / L"Book.pwb", bytes);
    ui_.notices.clear();
    ui_.events.clear();
    ExportDriver(ui_).Run(work_ / L"Book.pwb");
    EXPECT_EQ(ui_.notices, (std::vector<Notice>{{L"文件解压失败。", L"错误", MB_ICONERROR}}));
    EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle", "options", "choose", "busy",
                                                    "idle", "notice"}));
    EXPECT_TRUE(readTree(out_.path()).empty());
    EXPECT_EQ(temp_.entries(), before);
    DeleteFileW((work_ / L"Book.pwb").c_str());
  }
}

// The book unpacks while the user chooses: Cancel stops it at once and leaves nothing; after the
// OK, how far it is shows until the articles begin.
TEST_F(ExportDriverTest, UnpackingRunsWhileTheFolderIsChosen) {
  uninstallSevenZip();
  packSlowBook();
  const auto before = temp_.entries();
  const auto unpackedSoFar = [&] {
    for (const std::wstring& entry : temp_.entries()) {
      WIN32_FILE_ATTRIBUTE_DATA copy{};
      if (GetFileAttributesExW((temp_.path() + L"\\" + entry + L"\\tmp.db").c_str(),
                               GetFileExInfoStandard, &copy))
        return static_cast<std::uint64_t>(copy.nFileSizeLow);
    }
    return std::uint64_t{0};
  };
  {
    SCOPED_TRACE("cancelled");
    ui_.chosenFolder = std::nullopt;
    std::uint64_t whileChoosing = 0;
    DWORD cancelledAt = 0;
    ui_.whileChoosing = [&] {
      for (int wait = 0; wait < 500 && (whileChoosing = unpackedSoFar()) == 0; ++wait) Sleep(10);
      cancelledAt = GetTickCount();
    };
    ExportDriver(ui_).Run(work_ / L"Big.pwb");
    EXPECT_GT(whileChoosing, 0u) << "nothing was unpacked while the folder was chosen";
    EXPECT_LT(GetTickCount() - cancelledAt, 1000u) << "the unpacking went on after the Cancel";
    EXPECT_TRUE(ui_.notices.empty());
    EXPECT_EQ(temp_.entries(), before);
  }
  {
    SCOPED_TRACE("chosen at once");
    ui_.chosenFolder = out_.path();
    ui_.whileChoosing = nullptr;
    ui_.events.clear();
    ExportDriver(ui_).Run(work_ / L"Big.pwb");
    EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
    ASSERT_FALSE(ui_.unpacking.empty());
    for (size_t i = 1; i < ui_.unpacking.size(); ++i) {
      EXPECT_LE(ui_.unpacking[i - 1].first, ui_.unpacking[i].first);
      EXPECT_EQ(ui_.unpacking[i].second, ui_.unpacking[0].second);
    }
    EXPECT_GT(ui_.unpacking[0].second, 16000000u);
    EXPECT_LE(ui_.unpacking.back().first, ui_.unpacking.back().second);
    EXPECT_EQ(readFileBytes(out_ / L"卷\\巨.txt").size(), 16000000u);
  }
  EXPECT_EQ(temp_.entries(), before);
}

// The database unpacked from a packed book is the export's own: read where it is, never copied
// again; a dropped database is the user's and is read through a copy.
TEST_F(ExportDriverTest, OnlyTheUsersOwnDatabaseIsCopied) {
  // Longer than the reader reads ahead: it holds the book open, and its copy there, until the
  // walk reads on after the chooser.
  const std::string longText(3 << 20, 'x');
  BookBuilder(work_ / L"Book.db")
      .folder("f1", "第一卷")
      .article("f1", "长章", "txt", 1, longText)
      .article("f1", "短章", "txt", 2, "y");
  pack(work_ / L"Book.pwb", L"Book.db");
  pack(work_ / L"Deflated.pwb", L"Book.db", L"-m0=Deflate");
  const struct {
    const wchar_t* dropped;
    std::vector<std::string> databases;  // in the export's temporary folders, during the export
  } cases[] = {{L"Book.pwb", {"tmp.db"}}, {L"Deflated.pwb", {"Book.db"}}, {L"Book.db", {"tmp.db"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(wideToUtf8(c.dropped));
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    std::vector<std::string> databases;
    ui_.whileChoosing = [&] {
      const auto databasesThere = [&] {
        databases.clear();
        for (const auto& [name, bytes] : readTree(temp_.path()))
          if (name.ends_with(".db") && name.substr(0, name.find('/')).ends_with(".tmp"))
            databases.push_back(name.substr(name.rfind('/') + 1));
        return !databases.empty();
      };
      for (int wait = 0; wait < 1000 && !databasesThere(); ++wait) Sleep(10);
      // Whatever else would be copied is copied by now.
      Sleep(200);
      databasesThere();
    };
    ExportDriver(ui_).Run(work_ / c.dropped);
    EXPECT_EQ(databases, c.databases);
    EXPECT_EQ(readTree(out_.path()),
              (Tree{{"第一卷/", ""}, {"第一卷/短章.txt", "y"}, {"第一卷/长章.txt", longText}}));
  }
}

TEST_F(ExportDriverTest, DatabaseInASubFolderOfTheArchiveIsFound) {
  createDirectoryTree(work_ / L"内");
  makeBook(work_ / L"内\\Book.db");
  pack(work_ / L"Book.pwb", L"内\\Book.db");
  ExportDriver(ui_).Run(work_ / L"Book.pwb");
  EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
  EXPECT_EQ(readTree(out_.path()), expectedTree());
}

TEST_F(ExportDriverTest, SevenZipInAFolderWithSpacesAndChinese) {
  TempDir sevenZip(L"七 Zip 程序");
  for (const wchar_t* file : {L"7z.exe", L"7z.dll"})
    ASSERT_EQ(copyFileWide(bundledSevenZipFolder() + L"\\" + file, sevenZip / file, true),
              CopyResult::Copied);
  registry_.setUserPath(sevenZip.path());
  makeBook(work_ / L"书 名.db");
  pack(work_ / L"书 名.pwb", L"书 名.db");
  ExportDriver(ui_).Run(work_ / L"书 名.pwb");
  EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
  EXPECT_EQ(readTree(out_.path()), expectedTree());
}

TEST_F(ExportDriverTest, BadArchivesAreReportedWithoutWalking) {
  makeBook(work_ / L"Book.db");
  makeBook(work_ / L"other.db");
  pack(work_ / L"locked.pwb", L"Book.db", L"-psecret");
  pack(work_ / L"hidden.pwb", L"Book.db", L"-psecret -mhe=on");
  makeBook(work_ / L"third.db");
  // Two databases, neither named after the archive: which is the book cannot be told.
  pack(work_ / L"two.pwb", L"other.db\" \"third.db");
  writeFileBytes(work_ / L"notes.txt", "no database");
  pack(work_ / L"none.pwb", L"notes.txt");
  std::string damaged = readFileBytes(work_ / L"two.pwb");
  damaged.resize(damaged.size() / 2);
  writeFileBytes(work_ / L"damaged.pwb", damaged);
  writeFileBytes(work_ / L"text.pwb", "this is not an archive");
  std::string noise(100000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + i / 13) % 251);
  writeFileBytes(work_ / L"noise.pwb", noise);
  pack(work_ / L"BadZip.pwb", L"Book.db", L"-tzip -pzipsecret");
  {
    // The right format, then nothing: the entry list is past the end.
    std::string cut = readFileBytes(work_ / L"two.pwb");
    cut.resize(40);
    writeFileBytes(work_ / L"cut.pwb", cut);
  }

  const Notice unpackFailed{L"文件解压失败。", L"错误", MB_ICONERROR};
  const Notice encrypted{L"书籍文件已加密，无法导出。", L"错误", MB_ICONERROR};
  const struct {
    const wchar_t* archive;
    Notice notice;
  } cases[] = {
      {L"locked.pwb", encrypted},    {L"hidden.pwb", encrypted},     {L"two.pwb", unpackFailed},
      {L"none.pwb", unpackFailed},   {L"damaged.pwb", unpackFailed}, {L"cut.pwb", unpackFailed},
      {L"text.pwb", unpackFailed},   {L"noise.pwb", unpackFailed},   {L"missing.pwb", unpackFailed},
      {L"BadZip.pwb", unpackFailed},
  };
  const auto before = temp_.entries();
  for (const bool sevenZipInstalled : {true, false}) {
    if (!sevenZipInstalled) uninstallSevenZip();
    for (const auto& c : cases) {
      SCOPED_TRACE(wideToUtf8(c.archive) + (sevenZipInstalled ? " with 7-Zip" : " without"));
      ui_.notices.clear();
      ui_.events.clear();
      const DWORD start = GetTickCount();
      ExportDriver(ui_).Run(work_ / c.archive);
      EXPECT_LT(GetTickCount() - start, 20000u);
      // A zip is 7-Zip's to unpack; without it, the notice says so.
      const Notice expected =
          std::wstring(c.archive) == L"BadZip.pwb" && !sevenZipInstalled
              ? Notice{L"这个书籍文件的压缩方式需要 7-Zip 才能解开，请先安装 7-Zip。\r\n"
                       L"你也可以自行解压后拖入其中的 db 文件。",
                       L"错误", MB_ICONERROR}
              : c.notice;
      EXPECT_EQ(ui_.notices, std::vector<Notice>{expected});
      // The book walk never started: it would have asked for a folder. (7-Zip, when it tried,
      // made a second busy time.)
      const bool sevenZipTried = std::wstring(c.archive) == L"BadZip.pwb" && sevenZipInstalled;
      const std::vector<std::string> events =
          sevenZipTried ? std::vector<std::string>{"busy", "idle", "busy", "idle", "notice"}
                        : std::vector<std::string>{"busy", "idle", "notice"};
      EXPECT_EQ(ui_.events, events);
      EXPECT_TRUE(childProcessesOf(GetCurrentProcessId()).empty());
    }
  }
  EXPECT_EQ(temp_.entries(), before);
  EXPECT_TRUE(readTree(out_.path()).empty());
}

// A copy that the user renamed ("春秋 - 副本.pwb") still holds the database under its old name.
TEST_F(ExportDriverTest, ARenamedBookOpensByItsOnlyDatabase) {
  BookBuilder(work_ / L"春秋.db").folder("f", "春秋").article("f", "隐公", "txt", 1, "元年");
  BookBuilder(work_ / L"其他.db").folder("f", "别的书").article("f", "别的", "txt", 1, "x");
  makeBook(work_ / L"Book.db");
  createDirectoryTree(work_ / L"内");
  BookBuilder(work_ / L"内\\春秋.db").folder("f", "春秋").article("f", "隐公", "txt", 1, "元年");
  pack(work_ / L"春秋 - 副本.pwb", L"春秋.db");
  pack(work_ / L"内层.pwb", L"内\\春秋.db");
  // Of two databases, the one named after the archive is the book.
  pack(work_ / L"Book.pwb", L"其他.db\" \"Book.db");
  const Tree spring = {{"春秋/", ""}, {"春秋/隐公.txt", "元年"}};
  const struct {
    const wchar_t* archive;
    Tree tree;
  } cases[] = {{L"春秋 - 副本.pwb", spring}, {L"内层.pwb", spring}, {L"Book.pwb", expectedTree()}};
  const auto before = temp_.entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(wideToUtf8(c.archive));
    ui_.notices.clear();
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    ExportDriver(ui_).Run(work_ / c.archive);
    EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
    EXPECT_EQ(readTree(out_.path()), c.tree);
  }
  EXPECT_EQ(temp_.entries(), before);
}

// Asked to stop while 7-Zip unpacks (a method only 7-Zip has), the export ends 7-Zip and
// removes what it unpacked.
TEST_F(ExportDriverTest, AStopWhileSevenZipUnpacksEndsItAndLeavesNothing) {
  packSlowBook(L"Big.pwb", L"BZip2");
  const auto before = temp_.entries();
  const DWORD start = GetTickCount();
  std::thread user([&] {
    Sleep(100);
    ui_.stop.request_stop();
  });
  ExportDriver(ui_, ui_.stop.get_token()).Run(work_ / L"Big.pwb");
  user.join();
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"已停止导出。"});
  // Busy while the archive's entry list is read, then while 7-Zip unpacks.
  EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle", "busy", "idle", "notice"}))
      << "the folder was never asked for";
  EXPECT_TRUE(childProcessesOf(GetCurrentProcessId()).empty());
  EXPECT_EQ(temp_.entries(), before);
  EXPECT_TRUE(readTree(out_.path()).empty());
}

// A stop reaches every long operation of an export at once, whatever the export waits for and
// however much is left to do: it ends within moments, with every file it wrote whole, and leaves
// nothing behind. The figures printed are how long each stop took.
TEST_F(ExportDriverTest, AStopReachesEveryLongOperationAtOnce) {
  // A book far larger than a stop gives it time to copy; its pages are holes, which cost the
  // test no disk.
  {
    const UniqueHandle sparse(
        ownFileHandle(CreateFileW(longPathForm(work_ / L"huge.db").c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    DWORD returned = 0;
    DeviceIoControl(sparse.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 8ll << 30;
    ASSERT_TRUE(SetFilePointerEx(sparse.get(), size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(sparse.get()));
  }
  packSlowBook();
  packSlowBook(L"Big-bzip2.pwb", L"BZip2");
  // So many rows that the reader is still building its lookup when the stop comes.
  BookBuilder(work_ / L"rows.db")
      .folder("f", "卷")
      .exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
          "INSERT INTO Article (folderId, title, extension, rank, content) "
          "SELECT 'f', '篇' || i, 'txt', i, 'x' FROM n");
  // Articles of a megabyte: the queue holds a few, and the walk waits for the writers.
  BookBuilder(work_ / L"large.db")
      .folder("f", "卷")
      .exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
          "INSERT INTO Article (folderId, title, extension, rank, content) "
          "SELECT 'f', '篇' || i, 'txt', i, printf('%.1000000c', 'x') FROM n");

  std::atomic<int> calls = 0;          // from the engine to the user interface
  std::atomic<int> articlesShown = 0;  // done, as the progress shows it
  const auto copying = [&] {
    for (const std::wstring& entry : temp_.entries()) {
      WIN32_FILE_ATTRIBUTE_DATA copy{};
      if (GetFileAttributesExW(longPathForm(temp_.path() + L"\\" + entry + L"\\tmp.db").c_str(),
                               GetFileExInfoStandard, &copy) &&
          copy.nFileSizeLow + (static_cast<std::uint64_t>(copy.nFileSizeHigh) << 32) > (64u << 20))
        return true;
    }
    return false;
  };
  const struct {
    const char* name;
    const wchar_t* dropped;
    std::function<bool()> underWay;  // asked by the user's thread until the stop is due
    bool whileWriting;               // else before the first article
  } cases[] = {
      {"during the copy", L"huge.db", copying, false},
      {"during 7-Zip", L"Big-bzip2.pwb",
       [] { return !childProcessesOf(GetCurrentProcessId()).empty(); }, false},
      // Busy and idle while the book is found, options, choose, busy, then how far it unpacked.
      {"while the program unpacks", L"Big.pwb", [&] { return calls >= 6; }, false},
      {"while the walk waits for the reader", L"rows.db", [&] { return calls >= 3; }, false},
      {"while the walk waits for the writers", L"large.db", [&] { return articlesShown >= 10; },
       true},
  };
  const auto before = temp_.entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    removeDirectoryTree(out_.path());
    createDirectoryTree(out_.path());
    RecordingUi ui;
    ui.chosenFolder = out_.path();
    calls = 0;
    articlesShown = 0;
    ui.stopWhen = [&] {
      ++calls;  // options, choose, busy, then progress (a packed book: busy and idle first)
      return false;
    };
    ui.atProgress = [&] { articlesShown = ui.progress.back().first; };
    std::atomic<bool> ended = false;
    std::chrono::steady_clock::time_point stoppedAt;
    std::thread user([&] {
      while (!c.underWay() && !ended) Sleep(1);
      Sleep(20);  // into the wait
      stoppedAt = std::chrono::steady_clock::now();
      ui.stop.request_stop();
    });
    ExportDriver(ui, ui.stop.get_token()).Run(work_ / c.dropped);
    const auto endedAt = std::chrono::steady_clock::now();
    ended = true;
    user.join();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - stoppedAt).count();
    std::printf("a stop %s took %lld ms\n", c.name, static_cast<long long>(took));
    EXPECT_LT(took, 2000);
    ASSERT_EQ(ui.notices.size(), 1u);
    EXPECT_TRUE(ui.notices[0].text.starts_with(L"已停止导出")) << wideToUtf8(ui.notices[0].text);
    EXPECT_EQ(ui.progress.empty(), !c.whileWriting) << "the stop came at another moment";
    EXPECT_TRUE(childProcessesOf(GetCurrentProcessId()).empty());
    EXPECT_EQ(temp_.entries(), before);
    for (const auto& [name, bytes] : readTree(out_.path()))
      if (!name.ends_with("/")) {
        EXPECT_EQ(bytes, std::string(1000000, 'x')) << name;
      }
  }
}

TEST_F(ExportDriverTest, WrongInputIsRefused) {
  makeBook(work_ / L"Book.db");
  pack(work_ / L"Book.pwb", L"Book.db");
  const std::wstring pwb = work_ / L"Book.pwb";
  const std::wstring db = work_ / L"Book.db";
  for (const std::wstring& dropped :
       {work_ / L"Book.PWB", work_ / L"Book.DB", pwb + L"\r\n" + pwb + L"\r\n", db + L"\r\n",
        work_ / L"Book.txt", std::wstring()}) {
    ui_.notices.clear();
    ExportDriver(ui_).Run(dropped);
    EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"文件不合法。"}) << wideToUtf8(dropped);
  }
  EXPECT_TRUE(readTree(out_.path()).empty());
}

// Names the shell hands over in UTF-16, outside code page 936 (emoji, Hangul, CJK extension B),
// for the book, its folder, the temporary directory and 7-Zip's folder; and a temporary
// directory deeper than the 260 characters of the old path functions.
TEST_F(ExportDriverTest, AnyPathTheShellHandsOverWorks) {
  std::wstring deepTemp = L"临时😀한";
  while (deepTemp.size() < 280) deepTemp += L"\\" + std::wstring(60, L'深');
  const struct {
    const wchar_t* book;
    std::wstring temp;
  } cases[] = {
      {L"笔记😀한", L"临时😀한"},
      {L"𠮷野家の本", deepTemp},
  };
  TempDir sevenZip(L"工具😀한\\7-Zip");
  for (const wchar_t* file : {L"7z.exe", L"7z.dll"})
    ASSERT_EQ(copyFileWide(bundledSevenZipFolder() + L"\\" + file, sevenZip / file, true),
              CopyResult::Copied);
  registry_.setUserPath(sevenZip.path());
  for (const auto& c : cases) {
    for (const wchar_t* ending : {L".db", L".pwb"}) {
      SCOPED_TRACE(wideToUtf8(c.book + std::wstring(ending)));
      const TempDir folder(c.book);
      const PrivateTempDirectory temp(c.temp);
      makeBook(folder / (c.book + std::wstring(L".db")));
      if (std::wstring(ending) == L".pwb") {
        ASSERT_EQ(
            runSevenZip(L"a -t7z \"" + std::wstring(c.book) + L".pwb\" \"" + c.book + L".db\"",
                        folder.path()),
            0u);
        DeleteFileW(longPathForm(folder / (c.book + std::wstring(L".db"))).c_str());
      }
      removeDirectoryTree(out_.path());
      createDirectoryTree(out_.path());
      ui_.notices.clear();
      ExportDriver(ui_).Run(folder / (c.book + std::wstring(ending)));
      EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
      EXPECT_EQ(readTree(out_.path()), expectedTree());
      EXPECT_TRUE(temp.entries().empty());
    }
  }
}

TEST_F(ExportDriverTest, DatabaseIsUsedInPlace) {
  makeBook(work_ / L"书.db");
  const Tree beforeWork = readTree(work_.path());
  const auto before = temp_.entries();
  registry_.setUserPath(std::nullopt);  // a .db needs no 7-Zip
  ExportDriver(ui_).Run(work_ / L"书.db");
  EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
  EXPECT_EQ(readTree(out_.path()), expectedTree());
  EXPECT_EQ(readTree(work_.path()), beforeWork);
  EXPECT_EQ(temp_.entries(), before);
}

// Methods the program lacks are 7-Zip's: exported through it when it is installed, and the
// user told what to do when it is not.
TEST_F(ExportDriverTest, MethodsOnlySevenZipHasNeedIt) {
  makeBook(work_ / L"Book.db");
  for (const wchar_t* method : {L"Deflate", L"BZip2", L"Deflate64"})
    pack(work_ / (method + std::wstring(L".pwb")), L"Book.db", L"-m0=" + std::wstring(method));
  pack(work_ / L"Zipped.pwb", L"Book.db", L"-tzip");
  const auto before = temp_.entries();
  for (const bool installed : {true, false}) {
    if (!installed) uninstallSevenZip();
    for (const wchar_t* archive : {L"Deflate.pwb", L"BZip2.pwb", L"Deflate64.pwb", L"Zipped.pwb"}) {
      SCOPED_TRACE(wideToUtf8(archive) + (installed ? " with 7-Zip" : " without"));
      ui_.notices.clear();
      ui_.events.clear();
      removeDirectoryTree(out_.path());
      createDirectoryTree(out_.path());
      ExportDriver(ui_).Run(work_ / archive);
      if (installed) {
        EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"完成。"});
        EXPECT_EQ(readTree(out_.path()), expectedTree());
      } else {
        EXPECT_EQ(ui_.notices,
                  (std::vector<Notice>{{L"这个书籍文件的压缩方式需要 7-Zip 才能解开，请先安装 "
                                        L"7-Zip。\r\n你也可以自行解压后拖入其中的 db 文件。",
                                        L"错误", MB_ICONERROR}}));
        EXPECT_EQ(ui_.events, (std::vector<std::string>{"busy", "idle", "notice"}));
        EXPECT_TRUE(readTree(out_.path()).empty());
      }
    }
  }
  EXPECT_EQ(temp_.entries(), before);
}

TEST_F(ExportDriverTest, SevenZipThatCannotStartIsReported) {
  makeBook(work_ / L"Book.db");
  pack(work_ / L"Book.pwb", L"Book.db", L"-m0=BZip2");
  registry_.setUserPath(work_ / L"no 7-Zip here");
  ExportDriver(ui_).Run(work_ / L"Book.pwb");
  EXPECT_EQ(noticeTexts(), std::vector<std::wstring>{L"文件解压失败。"});
}

TEST_F(ExportDriverTest, SevenZipIsFoundForTheUserThenForAllUsers) {
  registry_.setMachinePath(KEY_WOW64_64KEY, std::nullopt);
  registry_.setMachinePath(KEY_WOW64_32KEY, std::nullopt);
  registry_.setUserPath(L"C:\\User 7-Zip");
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"C:\\User 7-Zip\\7z.exe");
  registry_.setUserPath(L"C:\\Trailing\\");
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"C:\\Trailing\\\\7z.exe");
  registry_.setUserPath(std::nullopt);
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), std::nullopt);
  registry_.setMachinePath(KEY_WOW64_32KEY, L"C:\\Program Files (x86)\\7-Zip");
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"C:\\Program Files (x86)\\7-Zip\\7z.exe");
  registry_.setMachinePath(KEY_WOW64_64KEY, L"C:\\Program Files\\7-Zip");
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"C:\\Program Files\\7-Zip\\7z.exe");
  registry_.setUserPath(L"D:\\工具😀한\\7-Zip");
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"D:\\工具😀한\\7-Zip\\7z.exe");
  // A value of the expandable kind names its folder through the environment.
  SetEnvironmentVariableW(L"VELLUMIX_TOOLS", L"E:\\工具");
  registry_.setUserPath(L"%VELLUMIX_TOOLS%\\7-Zip", REG_EXPAND_SZ);
  EXPECT_EQ(SevenZipUnpacker::FindProgram(), L"E:\\工具\\7-Zip\\7z.exe");
  SetEnvironmentVariableW(L"VELLUMIX_TOOLS", nullptr);
}

}  // namespace

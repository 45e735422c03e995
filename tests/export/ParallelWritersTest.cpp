// Several writers write exactly what one writer writes: the same names, bytes, toc.html and
// notice, into an empty folder or one that already holds some of the names, and on a disk that
// fills part-way.
#include <gtest/gtest.h>
#include <windows.h>

#include "export/BookWalker.h"
#include "support/BookBuilder.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"
#include "win/WideFileOps.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Titles drawn from a few, in mixed case, so that names collide often; a category named like a
// file the folder already holds; contents of every size up to `maxBytes`, each starting with its
// own number.
void buildCollidingBook(const std::wstring& path, int articles, int maxBytes) {
  BookBuilder builder(path);
  static const char* const kTitles[] = {"Same", "same", "SAME",  "章",
                                        "CON",  "a.",   "点.md", "Same.txt"};
  const int folders = 6;
  for (int f = 0; f < folders; ++f)
    builder.folder("f" + std::to_string(f),
                   f == 5 ? "卷1" : (f == 4 ? "vol" : "卷" + std::to_string(f)));
  builder.folder("f6", "VOL");  // the same directory as "vol"
  unsigned seed = 20261211;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int a = 0; a < articles; ++a) {
    const std::string folder = "f" + std::to_string(a % 7);
    if (a % 97 == 0)
      builder.category(folder, a == 97 * 8 ? "Same.txt" : "部" + std::to_string(a % 3), a - 0.5);
    std::string content = std::to_string(a) + "#";
    content.append(next() % static_cast<unsigned>(maxBytes), static_cast<char>('a' + a % 26));
    builder.article(folder, kTitles[next() % 8], next() % 3 ? "txt" : "md", a, content);
  }
  builder.finish();
}

class ParallelWritersTest : public ::testing::Test {
 protected:
  // Exports the book into `folder` with `writers` writers: the tree afterwards and the notice.
  std::pair<Tree, std::wstring> exportWith(int writers, const std::wstring& folder) {
    RecordingUi ui;
    ui.chosenFolder = folder;
    ui.exportOptions = {true, numbered_};
    BookWalker(ui, {}, writers).run(books_ / L"book.db");
    return {readTree(folder), ui.notices.empty() ? L"" : ui.notices.back().text};
  }

  PrivateTempDirectory temp_;
  TempDir books_;
  TempDir out_{L"导出"};
  bool numbered_ = true;
};

TEST_F(ParallelWritersTest, SeveralWritersWriteWhatOneWriterWrites) {
  buildCollidingBook(books_ / L"book.db", 2000, 6000);
  struct Row {
    const char* name;
    bool numbered;
    bool seeded;  // the folder already holds some of the names
  };
  for (const Row row : {Row{"numbered, empty folder", true, false},
                        Row{"numbered, folder holding some names", true, true},
                        Row{"plain, folder holding some names", false, true}}) {
    SCOPED_TRACE(row.name);
    numbered_ = row.numbered;
    std::vector<std::pair<Tree, std::wstring>> results;
    for (const int writers : {1, 4}) {
      removeDirectoryTree(out_.path());
      createDirectoryTree(out_.path());
      if (row.seeded) {
        createDirectoryTree(out_ / L"卷0\\部0");
        createDirectoryTree(out_ / L"Vol");
        writeFileBytes(out_ / L"卷0\\same.TXT", "already there");
        writeFileBytes(out_ / L"卷0\\1. Same.txt", "already there");
        writeFileBytes(out_ / L"卷0\\部0\\SAME_0.txt", "already there");
        writeFileBytes(out_ / L"Vol\\CON_.txt", "already there");
        writeFileBytes(out_ / L"Vol\\2. 章.md", "already there");
      }
      // Without its record, a second export into the same folder lands beside the first.
      exportWith(writers, out_.path());
      ASSERT_TRUE(DeleteFileW((out_ / L".vellumix-export").c_str()));
      results.push_back(exportWith(writers, out_.path()));
    }
    EXPECT_EQ(results[1].second, results[0].second);
    EXPECT_GT(results[0].first.size(), 3800u);
    EXPECT_TRUE(results[1].first == results[0].first) << "the trees differ";
  }
}

TEST_F(ParallelWritersTest, ADiskThatFillsNamesTheArticlesOneWriterWouldName) {
  if (!smallDiskAtW()) GTEST_SKIP() << "no small disk at W:";
  const std::wstring folder = L"W:\\导出";
  buildCollidingBook(books_ / L"book.db", 400, 40000);
  std::vector<std::pair<Tree, std::wstring>> results;
  for (const int writers : {1, 4, 4, 4}) {
    removeDirectoryTree(folder);
    createDirectoryTree(folder);
    results.push_back(exportWith(writers, folder));
  }
  removeDirectoryTree(folder);
  EXPECT_TRUE(results[0].second.starts_with(L"完成，但有 ")) << wideToUtf8(results[0].second);
  EXPECT_GT(results[0].first.size(), 20u);
  for (size_t i = 1; i < results.size(); ++i) {
    EXPECT_EQ(results[i].second, results[0].second);
    EXPECT_TRUE(results[i].first == results[0].first) << "the trees differ in round " << i;
  }
}

}  // namespace

// Export speed on five synthetic books, each dropped as a .db and as a packed .pwb, timed from
// the chooser's OK to the notice (the user taking 2.5 seconds to choose): through the real
// program, Vellumix.exe in its window with the chooser answered and the notice seen from
// outside, and in this process, the engine alone. Against them, the floor: the same files written
// with their bytes already in memory, by as many threads as the export writes with.
// Prints a table, then one of the unpacking alone against 7-Zip's, then one of exports into the
// folder of an earlier export; `--quick` uses books a twentieth of the size, one round and half a
// second to choose, for smoke runs; `--updates` prints the last table alone; `--folder DIR` puts
// the books, the exports and the engine's working copies in DIR instead of the temporary folder;
// `--writers N` has the export in this process write with N threads instead of as many as it would
// (the floor keeps that many), to compare it with fewer writers.
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "Seconds.h"
#include "export/ArticleWriters.h"
#include "export/BookCopy.h"
#include "export/BookWalker.h"
#include "export/ExportDriver.h"
#include "export/PackedBook.h"
#include "export/SevenZipUnpacker.h"
#include "support/BookBuilder.h"
#include "win/Handles.h"
#include "win/TemporaryFolder.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

namespace {

struct BookShape {
  const char* name;
  int folders;
  int articlesPerFolder;
  int categoriesPerFolder;
  int minBytes;
  int maxBytes;
  // A short book's rounds swing as much as a long one's: it takes more of them for as steady a
  // median, and they cost little.
  int rounds;
  // Text of a writer's entropy, packed as the application packs a book (LZMA2, about 4:1);
  // otherwise one paragraph over and over, stored unpacked, which is quick to prepare.
  bool realistic = false;
};

// Where each article lands, in the order the book holds them.
struct PlannedFile {
  size_t directory;
  std::wstring name;
};

struct Book {
  std::wstring path;
  std::wstring packedPath;  // the same database packed by 7-Zip
  std::vector<std::wstring> directories;
  std::vector<PlannedFile> files;
  long long bytes = 0;
  size_t largestArticle = 0;
};

// Deterministic numbers for titles and lengths.
class Random {
 public:
  unsigned next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

 private:
  unsigned state_ = 20261208u;
};

// How long the user takes to choose the folder: a quick choice. A dropped .db is copied, a .pwb
// unpacked, meanwhile. The quick books are copied in a fraction of it.
constexpr DWORD kChoosingMilliseconds = 2500;
constexpr DWORD kQuickChoosingMilliseconds = 500;

// No dialogs, no window. An export is timed as the user waits for it: from the chooser's OK to
// the notice.
class BenchUi : public ExportUi {
 public:
  BenchUi(std::wstring folder, DWORD choosingMs, ExportOptions options = {})
      : folder_(std::move(folder)), choosingMs_(choosingMs), options_(options) {}
  ExportOptions options() override { return options_; }
  std::optional<std::wstring> chooseExportFolder() override {
    Sleep(choosingMs_);
    chosenAt_ = seconds();
    return folder_;
  }
  void reportFailed(ExportError) override { elapsed_ = -1; }
  void reportStopped(int, int) override { elapsed_ = -1; }
  void reportFinished(const ExportFailures& failures, const ExportChanges&) override {
    elapsed_ = failures.count() == 0 ? seconds() - chosenAt_ : -1;
  }
  void setBusy(bool) override {}
  void showProgress(int, int) override {}
  void showUnpacking(std::uint64_t, std::uint64_t) override {}
  // Seconds from the chooser's OK to the notice; negative when the export did not finish cleanly.
  double elapsed() const { return elapsed_; }

 private:
  std::wstring folder_;
  DWORD choosingMs_;
  ExportOptions options_;
  double chosenAt_ = 0;
  double elapsed_ = -1;
};

// Text that packs as a writer's does, about 4:1 with LZMA2: words of one to four characters, each
// drawn by the frequencies of a language (Zipf's law) from a few thousand, in sentences and
// paragraphs.
class WriterText {
 public:
  WriterText() {
    std::vector<std::string> characters;
    for (int c = 0; c < 3000; ++c)
      characters.push_back(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0x4E00 + 7 * c))));
    const std::vector<double> characterWeights = zipf(characters.size());
    constexpr int kWordLengths[] = {1, 2, 2, 2, 3, 3, 4};
    for (int w = 0; w < 6000; ++w) {
      std::string word;
      for (int c = kWordLengths[random_.next() % 7]; c > 0; --c)
        word += characters[pick(characterWeights)];
      words_.push_back(std::move(word));
    }
    wordWeights_ = zipf(words_.size());
  }

  // Paragraphs until `content` holds at least `bytes`.
  void fill(std::string& content, size_t bytes) {
    static const char* const kEnds[] = {"。", "。", "。", "！", "？"};
    while (content.size() < bytes) {
      for (int sentences = 3 + static_cast<int>(random_.next() % 6); sentences > 0; --sentences) {
        for (int words = 4 + static_cast<int>(random_.next() % 15); words > 0; --words) {
          content += words_[pick(wordWeights_)];
          if (words > 1 && random_.next() % 100 < 12) content += "，";
        }
        content += kEnds[random_.next() % 5];
      }
      content += "\r\n";
    }
  }

 private:
  // Cumulative weights of n ranks, the r-th as 1/r.
  static std::vector<double> zipf(size_t n) {
    std::vector<double> cumulative;
    double sum = 0;
    for (size_t r = 1; r <= n; ++r) cumulative.push_back(sum += 1.0 / static_cast<double>(r));
    return cumulative;
  }
  size_t pick(const std::vector<double>& cumulative) {
    const double at = cumulative.back() * static_cast<double>(random_.next()) / 16777216.0;
    return std::min(static_cast<size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), at) -
                                        cumulative.begin()),
                    cumulative.size() - 1);
  }

  Random random_;
  std::vector<std::string> words_;
  std::vector<double> wordWeights_;
};

Book makeBook(const BookShape& shape, const std::wstring& folder, const std::wstring& out) {
  static const std::string kParagraph =
      "夜色渐深，城墙上的灯火一盏接一盏地亮起来。他站在桥头，望着远处的山影，想起了很多年前的那个冬"
      "天。\r\n";
  Book book;
  book.path = joinPath(folder, utf8ToWide(shape.name) + L".db");
  BookBuilder builder(book.path);
  builder.exec("BEGIN");
  Random random;
  std::optional<WriterText> writerText;
  if (shape.realistic) writerText.emplace();
  std::string content;
  for (int f = 0; f < shape.folders; ++f) {
    const std::string id = "folder-" + std::to_string(f);
    const std::string name = "第" + std::to_string(f + 1) + "卷";
    builder.folder(id, name);
    std::wstring directory = joinPath(out, utf8ToWide(name));
    book.directories.push_back(directory);
    const std::wstring folderDirectory = directory;
    const int perCategory = shape.categoriesPerFolder
                                ? std::max(1, shape.articlesPerFolder / shape.categoriesPerFolder)
                                : shape.articlesPerFolder + 1;
    int rank = 0;
    for (int a = 0; a < shape.articlesPerFolder; ++a) {
      if (shape.categoriesPerFolder && a % perCategory == 0) {
        const std::string category = "第" + std::to_string(a / perCategory + 1) + "部分";
        builder.category(id, category, ++rank);
        directory = joinPath(folderDirectory, utf8ToWide(category));
        book.directories.push_back(directory);
      }
      const int length = shape.minBytes +
                         static_cast<int>(random.next() % static_cast<unsigned>(
                                                              shape.maxBytes - shape.minBytes + 1));
      content.clear();
      if (writerText)
        writerText->fill(content, static_cast<size_t>(length));
      else
        while (static_cast<int>(content.size()) < length) content += kParagraph;
      const std::string title =
          "第" + std::to_string(a + 1) + "章 " + std::to_string(random.next() % 100000);
      const bool txt = a % 5 != 0;
      builder.article(id, title, txt ? "txt" : "md", ++rank, content);
      book.files.push_back(
          {book.directories.size() - 1, utf8ToWide(title) + (txt ? L".txt" : L".md")});
      book.bytes += static_cast<long long>(content.size());
      book.largestArticle = std::max(book.largestArticle, content.size());
    }
  }
  builder.exec("COMMIT");
  return book;
}

// Writes one article the plainest way: one create, one write, one close.
void writePlainFile(const std::wstring& path, const void* bytes, DWORD size) {
  const auto file = ownFileHandle(CreateFileW(longPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  WriteFile(file.get(), bytes, size, &written, nullptr);
}

void makeDirectories(const Book& book) {
  for (const auto& directory : book.directories)
    CreateDirectoryW(longPathForm(directory).c_str(), nullptr);
}

// Every live article's content in book order, from `database`: the book or its unpacking.
std::vector<std::string> readContents(const std::wstring& database) {
  std::vector<std::string> contents;
  sqlite3* db = nullptr;
  sqlite3_open(wideToUtf8(database).c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT content FROM Article WHERE deleted=0 ORDER BY id", -1, &statement,
                     nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW)
    contents.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return contents;
}

// Calls `each` with 0 to count - 1 on `threads` threads that each take the next number.
void onThreads(size_t count, int threads, const std::function<void(size_t)>& each) {
  std::atomic<size_t> next = 0;
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) each(i);
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (auto& worker : workers) worker.join();
}

std::wstring filePath(const Book& book, size_t file) {
  return joinPath(book.directories[book.files[file].directory], book.files[file].name);
}

// Writing the same files with their bytes already in memory, by `threads` threads that each take
// the next file: what creating them costs alone.
void writeBareFloor(const Book& book, const std::vector<std::string>& contents, int threads) {
  makeDirectories(book);
  onThreads(std::min(book.files.size(), contents.size()), threads, [&](size_t i) {
    writePlainFile(filePath(book, i), contents[i].data(), static_cast<DWORD>(contents[i].size()));
  });
}

// Packs the book's database into `archive` with 7-Zip's `switches`.
void packAs(const Book& book, const std::wstring& switches, const std::wstring& archive) {
  const size_t slash = book.path.rfind(L'\\');
  DeleteFileW(archive.c_str());
  unsigned long exitCode = 0;
  if (SevenZipUnpacker::Run(
          SevenZipUnpacker::FindProgram().value_or(L"7z.exe"),
          L"a -t7z " + switches + L" \"" + archive + L"\" \"" + book.path.substr(slash + 1) + L"\"",
          book.path.substr(0, slash), {}, exitCode) != SevenZipUnpacker::RunResult::Ended ||
      exitCode != 0)
    std::printf("7-Zip could not pack the book\n");
}

// Packs the book as a user's .pwb: the database under the same name, as the application packs it
// (LZMA2) for a book of realistic text, otherwise stored without compression (which keeps the
// benchmark's own preparation short).
void packBook(Book& book, bool compressed) {
  book.packedPath = book.path.substr(0, book.path.size() - 3) + L".pwb";
  packAs(book, compressed ? L"-m0=lzma2 -mx5" : L"-mx0", book.packedPath);
}

// Unpacks the packed book into `folder` as an export does, untimed; the database's path there,
// empty when 7-Zip fails.
std::wstring unpackBook(const Book& book, const std::wstring& folder) {
  const std::wstring database = joinPath(folder, book.path.substr(book.path.rfind(L'\\') + 1));
  const auto result = SevenZipUnpacker::Extract(SevenZipUnpacker::FindProgram().value_or(L"7z.exe"),
                                                book.packedPath, folder, {});
  return result == SevenZipUnpacker::ExtractResult::Extracted && fileExistsWide(database)
             ? database
             : std::wstring();
}

// The middle of `values`, or the mean of its two middle values; 0 when it is empty.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

size_t workingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.WorkingSetSize;
}

// The highest working set seen while it lives, sampled every few milliseconds: the process's own
// peak would also count the floors, which hold a whole book in memory.
class WorkingSetSampler {
 public:
  explicit WorkingSetSampler(size_t& peak)
      : peak_(peak), thread_([this] {
          while (!stop_.load()) {
            peak_ = std::max(peak_, workingSet());
            Sleep(5);
          }
        }) {}
  ~WorkingSetSampler() {
    stop_ = true;
    thread_.join();
    peak_ = std::max(peak_, workingSet());
  }
  WorkingSetSampler(const WorkingSetSampler&) = delete;
  WorkingSetSampler& operator=(const WorkingSetSampler&) = delete;

 private:
  size_t& peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The runs of a round: the real program and the engine in this process, each with the book as
// a .db and as a .pwb, and the floors. A .pwb's export starts right after 7-Zip has unpacked the
// book, and so does its floor: on the virtual machines we build on, any writing is slower after
// 500 MB have just been written.
enum Kind { Program, PackedProgram, Engine, PackedEngine, Floor, UnpackedFloor, kKinds };

struct Figures {
  std::vector<std::array<double, kKinds>> rounds;  // seconds; negative when a run failed
  // The program's: from the drop to the notice, as rounds; and the longest from the drop to the
  // chooser.
  std::vector<std::array<double, kKinds>> waits;
  std::array<double, kKinds> slowestToChooser = {-1, -1, -1, -1, -1, -1};
  size_t enginePeak = 0;  // the working set, in bytes
  size_t programPeak = 0;

  std::vector<double> runs(Kind kind) const {
    std::vector<double> seconds;
    for (const auto& round : rounds)
      if (round[kind] >= 0) seconds.push_back(round[kind]);
    return seconds;
  }
  double best(Kind kind) const {
    const auto all = runs(kind);
    return all.empty() ? -1 : *std::min_element(all.begin(), all.end());
  }
  // The user's wait against the wait the goal allows, choosing and the floor: by round.
  std::vector<double> waitsAgainstGoal(Kind kind, Kind floor, double choosing) const {
    std::vector<double> ratios;
    for (size_t r = 0; r < rounds.size(); ++r)
      if (waits[r][kind] >= 0 && rounds[r][floor] > 0)
        ratios.push_back(waits[r][kind] / (choosing + rounds[r][floor]));
    return ratios;
  }
  // Each round's run against another run of the same round: the machine's speed swings more
  // between rounds than within one, and more than the margins we aim for.
  std::vector<double> ratios(Kind kind, Kind against) const {
    std::vector<double> ratios;
    for (const auto& round : rounds)
      if (round[kind] >= 0 && round[against] > 0) ratios.push_back(round[kind] / round[against]);
    return ratios;
  }
};

// "1.23", or "-" for no figure.
std::string figure(double value, const char* format = "%.2f") {
  if (value < 0) return "-";
  char text[24];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// How much more than 1 the median of `ratios` is, as "+4.2%" (or less, "-3.0%"); "-" for none.
std::string percentOver(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "%+.1f%%", 100.0 * (median(ratios) - 1.0));
  return text;
}

// The 7-Zip a Windows of the benchmark's own architecture would run: a 32-bit process sees the
// 32-bit programs' folder as %ProgramFiles%. Else the one the program finds.
std::wstring sevenZipOfThisArchitecture() {
  wchar_t path[MAX_PATH];
  const DWORD length =
      ExpandEnvironmentStringsW(L"%ProgramFiles%\\7-Zip\\7z.exe", path, MAX_PATH);
  if (length > 0 && length <= MAX_PATH && fileExistsWide(path)) return path;
  return SevenZipUnpacker::FindProgram().value_or(L"7z.exe");
}

// Unpacking the realistic book, packed as the application packs it (LZMA2), in blocks, and with
// PPMd, all at -mx5 (a 16 MB dictionary or model): by the program's reader into its working
// copy, and by 7-Zip's console unpacking it into a folder, as the program ran it before.
struct DecodeRow {
  std::string packing;
  double bookMB = 0;
  std::vector<double> program, sevenZip;  // seconds, by round
  size_t grewBy = 0;                      // the working set while the program's reader unpacked
};

std::vector<DecodeRow> timeDecoding(const std::vector<Book>& books, const BookShape* shapes,
                                    int rounds) {
  std::vector<DecodeRow> rows;
  for (size_t b = 0; b < books.size(); ++b) {
    if (!shapes[b].realistic) continue;
    const Book& book = books[b];
    const std::wstring stem = book.path.substr(0, book.path.size() - 3);
    const std::wstring ppmd = stem + L"-ppmd.pwb", blocks = stem + L"-blocks.pwb";
    packAs(book, L"-m0=PPMd -mx5", ppmd);
    // As 7-Zip packs with four threads or more: LZMA2 in independent blocks of four times the
    // dictionary, which the reader decodes on as many threads as there are processors. (With
    // two, as here, 7-Zip packs one block.)
    packAs(book, L"-m0=lzma2 -mx5 -mmt=4", blocks);
    for (const auto& [packing, archive] :
         {std::pair<const char*, std::wstring>{"LZMA2", book.packedPath},
          {"LZMA2 blocks", blocks},
          {"PPMd", ppmd}}) {
      DecodeRow row;
      row.packing = std::string(shapes[b].name) + " " + packing;
      row.bookMB = static_cast<double>(book.bytes) / 1048576.0;
      for (int round = 0; round < rounds; ++round) {
        for (const bool ours : round % 2 ? std::array{false, true} : std::array{true, false}) {
          if (ours) {
            const size_t before = workingSet();
            size_t peak = before;
            FoundPackedBook found = findPackedBook(archive);
            std::atomic<std::uint64_t> decoded = 0;
            BookCopy copy;
            const double start = seconds();
            SevenZipArchive::Unpacking result;
            {
              const WorkingSetSampler sampler(peak);
              result = found.route == PackedBookRoute::InProgram
                           ? copy.unpack(*found.book.archive, found.book.entry, {}, decoded)
                           : SevenZipArchive::Unpacking::Damaged;
            }
            row.program.push_back(result == SevenZipArchive::Unpacking::Unpacked ? seconds() - start
                                                                                 : -1);
            row.grewBy = std::max(row.grewBy, peak - before);
          } else {
            TemporaryFolder folder;
            const double start = seconds();
            const auto result =
                SevenZipUnpacker::Extract(sevenZipOfThisArchitecture(), archive, folder.path(), {});
            row.sevenZip.push_back(
                result == SevenZipUnpacker::ExtractResult::Extracted ? seconds() - start : -1);
          }
        }
      }
      rows.push_back(std::move(row));
    }
    DeleteFileW(ppmd.c_str());
    DeleteFileW(blocks.c_str());
  }
  return rows;
}

// The quickest of the runs that finished (negative: none did).
double bestRun(const std::vector<double>& runs) {
  double best = -1;
  for (const double run : runs)
    if (run >= 0 && (best < 0 || run < best)) best = run;
  return best;
}

// "lowest-highest" of the ratios, "-" for none.
std::string rangeOf(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  return figure(*std::min_element(ratios.begin(), ratios.end())) + "-" +
         figure(*std::max_element(ratios.begin(), ratios.end()));
}

// Exporting the realistic book again into the folder of its earlier export, by the engine: the
// same book, every article changed, and (numbered) a chapter inserted at the front of every run
// of numbers, so that every later file takes a new name. Each against the fresh export it updates.
struct UpdateRow {
  const char* change;
  std::vector<double> fresh, update;  // seconds, by round
  // What the file system alone makes that update cost against a fresh export: the same files
  // replaced or moved by themselves, against writing them, by round.
  std::vector<double> floor;
};

// Against writing the realistic book's files, what replacing each of them with other bytes, and
// moving each to another name, costs alone: with the calls the export makes, on as many threads.
std::pair<double, double> updateFloors(const Book& book, const std::vector<std::string>& contents,
                                       int threads) {
  const size_t count = std::min(book.files.size(), contents.size());
  double start = seconds();
  writeBareFloor(book, contents, threads);
  const double writing = seconds() - start;
  start = seconds();
  onThreads(count, threads, [&](size_t i) { replaceFile(filePath(book, i), contents[i] + "。"); });
  const double replacing = seconds() - start;
  start = seconds();
  onThreads(count, threads, [&](size_t i) {
    moveFile(filePath(book, i), joinPath(book.directories[book.files[i].directory],
                                         L"1. " + book.files[i].name), false);
  });
  const double moving = seconds() - start;
  return {replacing / writing, moving / writing};
}

// A copy of `book` at `copy` with `sql` run on it.
bool bookVariant(const std::wstring& book, const std::wstring& copy, const char* sql) {
  if (!CopyFileW(book.c_str(), copy.c_str(), FALSE)) return false;
  sqlite3* db = nullptr;
  const bool changed = sqlite3_open16(copy.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return changed;
}

std::vector<UpdateRow> timeUpdates(const std::vector<Book>& books, const BookShape* shapes,
                                   const std::wstring& out, int rounds, DWORD choosingMs,
                                   int writers) {
  std::vector<UpdateRow> rows = {{"unchanged", {}, {}, {}},
                                 {"every article changed", {}, {}, {}},
                                 {"chapters inserted, numbered", {}, {}, {}}};
  for (size_t b = 0; b < books.size(); ++b) {
    if (!shapes[b].realistic) continue;
    const std::wstring& book = books[b].path;
    const std::wstring stem = book.substr(0, book.size() - 3);
    const std::wstring changed = stem + L"-changed.db", inserted = stem + L"-inserted.db";
    if (!bookVariant(book, changed, "UPDATE Article SET content = content || '。'") ||
        !bookVariant(book, inserted,
                     "INSERT INTO Article (folderId, title, extension, rank, content) "
                     "SELECT id, '楔子', 'txt', -1e9, '新的一章' FROM Folder; "
                     "INSERT INTO Article (folderId, title, extension, rank, content) "
                     "SELECT folderId, '引子', 'txt', rank + 1e-6, '新的一节' FROM Category")) {
      std::printf("the book's variants could not be made\n");
      return {};
    }
    const std::vector<std::string> contents = readContents(book);
    const auto exportInto = [&](const std::wstring& database, bool numbered) {
      BenchUi ui(out, choosingMs, {false, numbered});
      BookWalker(ui, {}, writers).run(database);
      return ui.elapsed();
    };
    for (int round = 0; round < rounds; ++round) {
      removeDirectoryTree(out);
      createDirectoryTree(out);
      const double fresh = exportInto(book, false);
      rows[0].fresh.push_back(fresh);
      rows[0].update.push_back(exportInto(book, false));
      rows[1].fresh.push_back(fresh);
      rows[1].update.push_back(exportInto(changed, false));
      removeDirectoryTree(out);
      createDirectoryTree(out);
      rows[2].fresh.push_back(exportInto(book, true));
      rows[2].update.push_back(exportInto(inserted, true));
      removeDirectoryTree(out);
      createDirectoryTree(out);
      const auto [replacing, moving] = updateFloors(books[b], contents, writers);
      rows[1].floor.push_back(replacing);
      rows[2].floor.push_back(moving);
    }
    removeDirectoryTree(out);
    DeleteFileW(changed.c_str());
    DeleteFileW(inserted.c_str());
  }
  return rows;
}

void printUpdates(const std::vector<UpdateRow>& rows) {
  std::printf(
      "exporting the realistic book again into its earlier export (engine): seconds are the best "
      "of the rounds, the ratio the median of the rounds' (update / fresh); floor: the same files "
      "replaced or moved alone, against writing them\n%-30s %8s %9s %7s %11s %7s\n",
      "change", "fresh s", "update s", "ratio", "range", "floor");
  for (const UpdateRow& row : rows) {
    std::vector<double> ratios;
    for (size_t r = 0; r < row.fresh.size() && r < row.update.size(); ++r)
      if (row.fresh[r] > 0 && row.update[r] > 0) ratios.push_back(row.update[r] / row.fresh[r]);
    std::printf("%-30s %8s %9s %7s %11s %7s\n", row.change, figure(bestRun(row.fresh)).c_str(),
                figure(bestRun(row.update)).c_str(),
                figure(ratios.empty() ? -1 : median(ratios)).c_str(), rangeOf(ratios).c_str(),
                figure(row.floor.empty() ? -1 : median(row.floor)).c_str());
  }
}

void printDecoding(const std::vector<DecodeRow>& rows) {
  std::printf(
      "unpacking: seconds are the best of the rounds, the ratio the median of the rounds' "
      "(program / 7z.exe)\n7z.exe: %ls\n%-22s %7s %9s %8s %7s %11s %12s\n",
      sevenZipOfThisArchitecture().c_str(), "book", "MB", "program s", "7z.exe s", "ratio", "range",
      "program +MB");
  for (const DecodeRow& row : rows) {
    std::vector<double> ratios;
    for (size_t r = 0; r < row.program.size() && r < row.sevenZip.size(); ++r)
      if (row.program[r] > 0 && row.sevenZip[r] > 0)
        ratios.push_back(row.program[r] / row.sevenZip[r]);
    std::printf("%-22s %7.1f %9s %8s %7s %11s %12.1f\n", row.packing.c_str(), row.bookMB,
                figure(bestRun(row.program)).c_str(), figure(bestRun(row.sevenZip)).c_str(),
                figure(ratios.empty() ? -1 : median(ratios)).c_str(), rangeOf(ratios).c_str(),
                static_cast<double>(row.grewBy) / 1048576.0);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool quick = false;
  bool updatesOnly = false;
  std::wstring folder;
  const int writers = ArticleWriters::defaultCount();
  int engineWriters = writers;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    if (argument == L"--folder" && i + 1 < argc)
      folder = argv[++i];
    else if (argument == L"--writers" && i + 1 < argc)
      engineWriters = std::max(1, _wtoi(argv[++i]));
    else if (argument == L"--quick")
      quick = true;
    else if (argument == L"--updates")
      updatesOnly = true;
  }
  // Beside this program in the build: ..\src\app\Vellumix.exe.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring program(self);
  program.resize(program.rfind(L'\\'));
  program.resize(program.rfind(L'\\'));
  program += L"\\src\\app\\Vellumix.exe";

  const int divisor = quick ? 20 : 1;
  const DWORD choosingMs = quick ? kQuickChoosingMilliseconds : kChoosingMilliseconds;
  const BookShape shapes[] = {
      {"novel", 20, 250 / divisor, 0, 3000, 12000, 7},
      {"archive", 200, 100 / divisor, 4, 1000, 8000, 3},
      {"large", 400, 100 / divisor, 4, 1000, 12000, 3},
      {"many folders", quick ? 200 : 4000, 5, 0, 1000, 4000, 3},
      {"realistic", 40, 400 / divisor, 4, 4000, 15500, 3, true},
  };
  if (folder.empty()) folder = temporaryDirectory();
  const std::wstring root = joinPath(folder, L"vellumix-bench");
  removeDirectoryTree(root);
  createDirectoryTree(root);
  // The engine, here and in the program, copies each book into the temporary folder: the same
  // drive as the rest.
  SetEnvironmentVariableW(L"TMP", root.c_str());
  SetEnvironmentVariableW(L"TEMP", root.c_str());
  const std::wstring out = joinPath(root, L"out");

  // One run of `kind` on `book` into a fresh export folder: its seconds, negative when it did not
  // finish cleanly.
  const auto timeRun = [&](const Book& book, Kind kind, Figures& figures, double& wait) -> double {
    removeDirectoryTree(out);
    createDirectoryTree(out);
    if (kind == Program || kind == PackedProgram) {
      const ProgramRun run =
          runProgram(program, kind == Program ? book.path : book.packedPath, out, choosingMs);
      figures.programPeak = std::max(figures.programPeak, run.peakWorkingSet);
      figures.slowestToChooser[kind] = std::max(figures.slowestToChooser[kind], run.toChooser);
      wait = run.wait;
      if (run.seconds >= 0 && run.notice == L"完成。") return run.seconds;
      std::printf("the program did not finish cleanly: %s\n", wideToUtf8(run.notice).c_str());
      return -1;
    }
    if (kind == Engine || kind == PackedEngine) {
      const WorkingSetSampler sampler(figures.enginePeak);
      BenchUi ui(out, choosingMs);
      if (kind == PackedEngine)
        ExportDriver(ui, {}, engineWriters).Run(book.packedPath);
      else
        BookWalker(ui, {}, engineWriters).run(book.path);
      if (ui.elapsed() < 0) std::printf("the export did not finish cleanly\n");
      return ui.elapsed();
    }
    std::optional<TemporaryFolder> unpacking;
    std::wstring database = book.path;
    if (kind == UnpackedFloor) database = unpackBook(book, unpacking.emplace().path());
    if (database.empty()) return -1;
    const std::vector<std::string> contents = readContents(database);
    const double start = seconds();
    writeBareFloor(book, contents, writers);
    return seconds() - start;
  };

  std::printf("building the books...\n");
  std::fflush(stdout);
  std::vector<Book> books;
  for (const auto& shape : shapes) {
    if (updatesOnly && !shape.realistic) {
      books.emplace_back();
      continue;
    }
    books.push_back(makeBook(shape, root, out));
    if (!updatesOnly) packBook(books.back(), shape.realistic);
  }
  if (updatesOnly) {
    printUpdates(timeUpdates(books, shapes, out, quick ? 1 : 3, choosingMs, engineWriters));
    removeDirectoryTree(root);
    return 0;
  }
  // Every other round runs its kinds the other way round, so that no kind always follows the
  // same one.
  constexpr Kind kOrder[] = {Program, Engine, Floor, PackedProgram, PackedEngine, UnpackedFloor};
  std::vector<Figures> figures(books.size());
  // Part of the engine's peak: the benchmark's own, above all the books' file lists for the
  // floors.
  const size_t workingSetBefore = workingSet();
  const int mostRounds = quick ? 1 : 7;
  for (int round = 0; round < mostRounds; ++round) {
    for (size_t b = 0; b < books.size(); ++b) {
      if (round >= (quick ? 1 : shapes[b].rounds)) continue;
      std::array<double, kKinds> seconds{};
      std::array<double, kKinds> waits{};
      waits.fill(-1);
      for (size_t k = 0; k < kKinds; ++k) {
        const Kind kind = kOrder[round % 2 ? kKinds - 1 - k : k];
        seconds[kind] = timeRun(books[b], kind, figures[b], waits[kind]);
      }
      figures[b].rounds.push_back(seconds);
      figures[b].waits.push_back(waits);
    }
  }
  removeDirectoryTree(out);
  const std::vector<DecodeRow> decoding = timeDecoding(books, shapes, quick ? 1 : 3);
  const std::vector<UpdateRow> updates =
      timeUpdates(books, shapes, out, quick ? 1 : 3, choosingMs, engineWriters);

  std::printf(
      "the export writes with %d threads, the floor with %d; seconds are the best of the rounds, "
      "ratios the median of the rounds' (range: the program's lowest and highest)\n",
      engineWriters, writers);
  std::printf("%-18s %8s %7s %9s %8s %7s %7s %11s %7s %7s %10s %10s %9s %9s %9s\n", "book",
              "articles", "MB", "program s", "engine s", "floor s", "/floor", "range", "engine",
              "window", "articles/s", "program MB", "engine MB", "chooser s", "wait/goal");
  size_t largestArticle = 0;
  for (size_t b = 0; b < books.size(); ++b) {
    const Book& book = books[b];
    const Figures& f = figures[b];
    for (const bool packed : {false, true}) {
      const Kind program = packed ? PackedProgram : Program;
      const Kind engine = packed ? PackedEngine : Engine;
      const Kind floor = packed ? UnpackedFloor : Floor;
      const auto range = f.ratios(program, floor);
      std::string rangeText = "-";
      if (!range.empty())
        rangeText = figure(*std::min_element(range.begin(), range.end())) + "-" +
                    figure(*std::max_element(range.begin(), range.end()));
      const auto window = f.ratios(program, engine);
      const std::string name = std::string(shapes[b].name) + (packed ? " .pwb" : " .db");
      std::printf("%-18s %8zu %7.1f %9s %8s %7s %7s %11s %7s %7s %10s %10.1f %9.1f %9s %9s\n",
                  name.c_str(), book.files.size(), static_cast<double>(book.bytes) / 1048576.0,
                  figure(f.best(program)).c_str(), figure(f.best(engine)).c_str(),
                  figure(f.best(floor)).c_str(), figure(median(range)).c_str(), rangeText.c_str(),
                  figure(median(f.ratios(engine, floor))).c_str(), percentOver(window).c_str(),
                  figure(static_cast<double>(book.files.size()) / f.best(program), "%.0f").c_str(),
                  static_cast<double>(f.programPeak) / 1048576.0,
                  static_cast<double>(f.enginePeak) / 1048576.0,
                  figure(f.slowestToChooser[program], "%.3f").c_str(),
                  figure(median(f.waitsAgainstGoal(program, floor, choosingMs / 1000.0))).c_str());
    }
    largestArticle = std::max(largestArticle, book.largestArticle);
    DeleteFileW(book.path.c_str());
    DeleteFileW(book.packedPath.c_str());
  }
  printDecoding(decoding);
  printUpdates(updates);
  // From the median runs: the best of seven rounds would be set against the best of three.
  // Beside the program's, the floor's: how much more each file costs the machine itself in the
  // larger book.
  const auto largeAgainstNovel = [&](Kind kind) {
    const auto secondsPerArticle = [&](size_t b) {
      return median(figures[b].runs(kind)) / static_cast<double>(books[b].files.size());
    };
    return 100.0 * (secondsPerArticle(2) / secondsPerArticle(0) - 1.0);
  };
  std::printf(
      "seconds per article (median runs), large against novel: %+.1f %% (floor: %+.1f %%)\n",
      largeAgainstNovel(Program), largeAgainstNovel(Floor));
  std::printf(
      "working set limit: 64 MB + three times the largest article = %.1f MB; the benchmark's "
      "before the first run, part of the engine's: %.1f MB\n",
      64.0 + 3.0 * static_cast<double>(largestArticle) / 1048576.0,
      static_cast<double>(workingSetBefore) / 1048576.0);
  removeDirectoryTree(root);
  return 0;
}

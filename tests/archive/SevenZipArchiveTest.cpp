// The archive reader on archives made by the real 7-Zip (tests/archive/seeds), and on mutations
// of them.
#include "archive/SevenZipArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ArchiveFuzz.h"
#include "SeedArchives.h"

namespace {

const std::string& seed(const std::string& name) {
  for (const SeedArchive& archive : seedArchives())
    if (name == archive.name) return archive.bytes;
  ADD_FAILURE() << "no seed " << name;
  static const std::string none;
  return none;
}

std::optional<size_t> entryNamed(const SevenZipArchive& archive, const std::u16string& path) {
  for (size_t i = 0; i < archive.entries().size(); ++i)
    if (archive.entries()[i].path == path) return i;
  return std::nullopt;
}

// The entry's bytes, or no value when it did not unpack.
std::optional<std::string> unpacked(SevenZipArchive& archive, size_t entry) {
  std::string bytes;
  std::mutex lock;  // blocks may come from several threads at once
  std::atomic<std::uint64_t> decoded = 0;
  const SevenZipArchive::Unpacking result = archive.unpack(
      entry,
      [&](std::uint64_t offset, const std::uint8_t* piece, size_t size) {
        const std::lock_guard<std::mutex> held(lock);
        if (bytes.size() < offset + size) bytes.resize(offset + size);
        bytes.replace(offset, size, reinterpret_cast<const char*>(piece), size);
        return true;
      },
      {}, decoded);
  if (result != SevenZipArchive::Unpacking::Unpacked) return std::nullopt;
  EXPECT_EQ(decoded, archive.unpackWork(entry));
  return bytes;
}

TEST(SevenZipArchiveTest, EachMethodIsReadAsTheSdkAllows) {
  using Opening = SevenZipArchive::Opening;
  using Reading = SevenZipArchive::Reading;
  const struct {
    const char* seed;
    Opening opening;
    Reading reading;
  } cases[] = {
      {"lzma.7z", Opening::Opened, Reading::Streamed},
      {"lzma2.7z", Opening::Opened, Reading::Streamed},
      // Four independent blocks, decoded by several threads at once.
      {"lzma2-blocks.7z", Opening::Opened, Reading::Streamed},
      {"ppmd.7z", Opening::Opened, Reading::Streamed},
      {"copy.7z", Opening::Opened, Reading::Streamed},
      {"plain-header.7z", Opening::Opened, Reading::Streamed},
      {"solid.7z", Opening::Opened, Reading::Streamed},
      {"bcj2.7z", Opening::Opened, Reading::InMemory},
      {"delta.7z", Opening::Opened, Reading::InMemory},
      {"deflate.7z", Opening::Opened, Reading::Unsupported},
      {"encrypted.7z", Opening::Opened, Reading::Encrypted},
      {"encrypted-names.7z", Opening::Encrypted, Reading::Encrypted},
  };
  // The book as packed without compression.
  SevenZipArchive copy(std::make_unique<MemoryInput>(seed("copy.7z")));
  ASSERT_EQ(copy.open(), Opening::Opened);
  const std::optional<std::string> book = unpacked(copy, 0);
  ASSERT_TRUE(book);
  ASSERT_GT(book->size(), 4000u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    SevenZipArchive archive(std::make_unique<MemoryInput>(seed(c.seed)));
    ASSERT_EQ(archive.open(), c.opening);
    if (c.opening != Opening::Opened) continue;
    const std::optional<size_t> entry = entryNamed(archive, u"Book.db");
    ASSERT_TRUE(entry);
    EXPECT_EQ(archive.entries()[*entry].size, book->size());
    EXPECT_EQ(archive.reading(*entry, 64u << 20), c.reading);
    if (c.reading == Reading::Streamed || c.reading == Reading::InMemory) {
      EXPECT_EQ(unpacked(archive, *entry), book);
    }
    // A chain is decoded in memory only within the memory allowed for it.
    if (c.reading == Reading::InMemory) {
      EXPECT_EQ(archive.reading(*entry, 100), Reading::TooLarge);
    }
  }
}

// A 4 KB window wrapped three times, its pieces taken slowly on the decoder's second thread:
// the decoder never decodes over bytes not yet taken, and a refusal ends the taking.
TEST(SevenZipArchiveTest, ASlowTakerGetsEveryByteOfASmallWindow) {
  SevenZipArchive copy(std::make_unique<MemoryInput>(seed("copy.7z")));
  ASSERT_EQ(copy.open(), SevenZipArchive::Opening::Opened);
  const std::string book = unpacked(copy, 0).value_or("");
  std::string reversed(book.rbegin(), book.rend()), masked = book;
  for (char& c : masked) c = static_cast<char>(c ^ 0x5A);
  const std::string expected = book + reversed + masked;

  SevenZipArchive archive(std::make_unique<MemoryInput>(seed("lzma-small-window.7z")));
  ASSERT_EQ(archive.open(), SevenZipArchive::Opening::Opened);
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "taken");
    std::string bytes;
    int pieces = 0;
    std::atomic<std::uint64_t> decoded = 0;
    const SevenZipArchive::Unpacking result = archive.unpack(
        0,
        [&](std::uint64_t offset, const std::uint8_t* piece, size_t size) {
          ++pieces;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          EXPECT_EQ(offset, bytes.size());
          bytes.append(reinterpret_cast<const char*>(piece), size);
          return !refuse;
        },
        {}, decoded);
    if (refuse) {
      EXPECT_EQ(result, SevenZipArchive::Unpacking::TakeFailed);
      EXPECT_EQ(pieces, 1);
    } else {
      EXPECT_EQ(result, SevenZipArchive::Unpacking::Unpacked);
      EXPECT_GE(pieces, 3);
      EXPECT_EQ(bytes, expected);
    }
  }
}

// A solid block of several files, one of them empty, and a folder: each entry listed as stored,
// each file unpacked alone.
TEST(SevenZipArchiveTest, EntriesOfASolidBlockUnpackAlone) {
  SevenZipArchive archive(std::make_unique<MemoryInput>(seed("solid.7z")));
  ASSERT_EQ(archive.open(), SevenZipArchive::Opening::Opened);
  std::map<std::u16string, std::pair<bool, std::uint64_t>> listed;
  for (const auto& entry : archive.entries()) listed[entry.path] = {entry.directory, entry.size};
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[u"内"].first, true);
  EXPECT_EQ(listed[u"empty.txt"], std::make_pair(false, std::uint64_t{0}));
  EXPECT_EQ(listed[u"notes.bin"], std::make_pair(false, std::uint64_t{1500}));
  const size_t book = *entryNamed(archive, u"Book.db");
  std::optional<size_t> inner = entryNamed(archive, u"内/Book.db");
  if (!inner) inner = entryNamed(archive, u"内\\Book.db");
  ASSERT_TRUE(inner);
  const std::optional<std::string> top = unpacked(archive, book);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->size(), archive.entries()[book].size);
  EXPECT_EQ(unpacked(archive, *inner), top);
  EXPECT_EQ(unpacked(archive, *entryNamed(archive, u"empty.txt")), std::string());
  EXPECT_EQ(unpacked(archive, *entryNamed(archive, u"notes.bin"))->size(), 1500u);

  // Damage near the block's end spoils its last file, not the first, whose bytes are all out
  // before the decoder meets it.
  std::string damaged = seed("solid.7z");
  damaged[32 + 2794 - 10] ^= 0x55;  // the packed data's last bytes
  SevenZipArchive spoiled(std::make_unique<MemoryInput>(damaged));
  ASSERT_EQ(spoiled.open(), SevenZipArchive::Opening::Opened);
  EXPECT_EQ(unpacked(spoiled, book), top);
  EXPECT_EQ(unpacked(spoiled, *inner), std::nullopt);
}

TEST(SevenZipArchiveTest, WhatIsNoSevenZipArchiveIsToldApart) {
  const struct {
    std::string bytes;
    SevenZipArchive::Opening opening;
  } cases[] = {
      {"", SevenZipArchive::Opening::NotAnArchive},
      {"this is not an archive", SevenZipArchive::Opening::NotAnArchive},
      {std::string("PK\x03\x04", 4) + std::string(100, '\0'),
       SevenZipArchive::Opening::OtherFormat},
      {std::string("Rar!\x1A\x07\x01\x00", 8), SevenZipArchive::Opening::OtherFormat},
      {std::string(257, '\0') + "ustar" + std::string(250, '\0'),
       SevenZipArchive::Opening::OtherFormat},
      {seed("lzma2.7z").substr(0, 40), SevenZipArchive::Opening::Damaged},
      {seed("lzma2.7z").substr(0, 6), SevenZipArchive::Opening::Damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 8));
    EXPECT_EQ(SevenZipArchive(std::make_unique<MemoryInput>(c.bytes)).open(), c.opening);
  }
}

// Every mutation of every seed is read without a crash or a hang, and no entry is told
// unpacked with a length other than its own. (tools/fuzz-archive.sh runs the same with
// AddressSanitizer and UBSan, natively and for longer.)
TEST(SevenZipArchiveTest, MutatedArchivesNeitherCrashNorLie) {
  constexpr std::uint32_t kRounds = 300;
  int opened = 0, unpackedEntries = 0;
  for (const SeedArchive& archive : seedArchives()) {
    for (std::uint32_t round = 1; round <= kRounds; ++round) {
      const ArchiveFuzz::Outcome outcome =
          ArchiveFuzz::read(ArchiveFuzz::mutate(archive.bytes, round));
      EXPECT_FALSE(outcome.wrongLength) << archive.name << ", round " << round;
      opened += outcome.opened;
      unpackedEntries += outcome.unpacked;
    }
  }
  // The mutations reach past the opening and into the decoders.
  EXPECT_GT(opened, 200);
  EXPECT_GT(unpackedEntries, 50);
}

}  // namespace

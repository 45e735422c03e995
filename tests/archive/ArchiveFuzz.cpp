// Mutated archives through the archive reader.
#include "ArchiveFuzz.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "7zCrc.h"
#include "archive/ArchiveInput.h"
#include "archive/SevenZipArchive.h"

namespace ArchiveFuzz {

// Counts the entries that open, unpack and are refused. An archive that does not open returns the
// default Outcome with every count zero.
Outcome read(std::string_view archive, std::uint64_t outputLimit) {
  Outcome outcome;
  SevenZipArchive reader(std::make_unique<MemoryInput>(archive));
  if (reader.open() != SevenZipArchive::Opening::Opened) return outcome;
  outcome.opened = true;
  for (size_t entry = 0; entry < reader.entries().size(); ++entry) {
    // Only entries that would be Streamed or decoded InMemory, with 16 MB allowed, are unpacked.
    // Every other entry counts as refused.
    const SevenZipArchive::Reading reading = reader.reading(entry, 16u << 20);
    if (reading != SevenZipArchive::Reading::Streamed &&
        reading != SevenZipArchive::Reading::InMemory) {
      ++outcome.refused;
      continue;
    }
    // Blocks may come from several threads at once.
    std::atomic<std::uint64_t> length = 0;
    std::atomic<std::uint64_t> decoded = 0;
    const SevenZipArchive::Unpacking result = reader.unpack(
        entry,
        [&](std::uint64_t, const std::uint8_t* bytes, size_t size) {
          // Reads the first and last byte of each piece so that a bad pointer or size touches
          // memory. The volatile keeps the read from being dropped.
          volatile std::uint8_t touched = size ? bytes[0] ^ bytes[size - 1] : 0;
          (void)touched;
          // Once the running total passes outputLimit, the piece is refused. With the default
          // limit, the piece that brings the total past 67108864 bytes ends the unpacking.
          return (length += size) <= outputLimit;
        },
        {}, decoded);
    if (result == SevenZipArchive::Unpacking::Unpacked) {
      ++outcome.unpacked;
      // A result of Unpacked whose byte count differs from the listed size sets wrongLength. Both
      // callers treat that as a failure.
      if (length != reader.entries()[entry].size) outcome.wrongLength = true;
    } else {
      ++outcome.refused;
    }
  }
  return outcome;
}

namespace {

// A small fixed generator: the same rounds give the same archives everywhere.
std::uint32_t next(std::uint32_t& state) {
  // A zero state would stay zero here, so mutate never starts from zero.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::uint64_t readLittle64(const std::string& bytes, size_t at) {
  std::uint64_t value = 0;
  // The byte at `at` is the lowest. The caller must leave eight bytes from `at`.
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

void writeLittle32(std::string& bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Makes the start header's and the entry list's CRCs match the bytes again.
void fixHeaderCrcs(std::string& bytes) {
  CrcGenerateTable();
  if (bytes.size() < 32) return;
  const std::uint64_t offset = readLittle64(bytes, 12);
  const std::uint64_t size = readLittle64(bytes, 20);
  // Both checks subtract from bytes.size() - 32, so a huge mutated offset or size cannot overflow
  // a sum. When the list does not fit, only the CRC at 8 is rewritten.
  if (offset <= bytes.size() - 32 && size <= bytes.size() - 32 - offset)
    writeLittle32(bytes, 28, CrcCalc(bytes.data() + 32 + offset, static_cast<size_t>(size)));
  // It covers bytes 12 to 31, including the list CRC just written, so it must come last.
  writeLittle32(bytes, 8, CrcCalc(bytes.data() + 12, 20));
}

}  // namespace

std::string mutate(std::string_view seed, std::uint32_t round) {
  std::string bytes(seed);
  std::uint32_t state = 0x9E3779B9u ^ (round * 2654435761u);
  if (state == 0) state = 1;
  next(state);
  if (bytes.empty()) return bytes;
  // Of the changes, a cut clears keepCrcs and a write into the entry list sets it. The last such
  // change decides.
  const unsigned changes = 1 + next(state) % 4;
  bool keepCrcs = next(state) % 2 == 0;
  for (unsigned c = 0; c < changes; ++c) {
    const size_t at = next(state) % bytes.size();
    switch (next(state) % 6) {
      case 0:
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (next(state) % 8)));
        break;
      case 1:
        bytes[at] = static_cast<char>(next(state));
        break;
      case 2: {
        static constexpr std::uint32_t kLimits[] = {0,    1,          0x7F,       0x80,
                                                    0xFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
        // Near the end, where four bytes do not fit, this change does nothing.
        if (at + 4 <= bytes.size()) writeLittle32(bytes, at, kLimits[next(state) % 8]);
        break;
      }
      case 3:
        // A cut at 0 empties the archive, which the check after the switch returns at once.
        bytes.resize(at);
        keepCrcs = false;
        break;
      case 4:
        bytes.insert(at, std::string(1 + next(state) % 16, static_cast<char>(next(state))));
        break;
      default:
        // In the entry list, where the reading is most intricate.
        if (bytes.size() > 32) {
          const std::uint64_t offset = readLittle64(bytes, 12);
          if (offset < bytes.size() - 32) {
            const size_t from = 32 + static_cast<size_t>(offset);
            // With offset 100 in a 300-byte archive, `from` is 132 and `in` falls in 132..299.
            const size_t in = from + next(state) % (bytes.size() - from);
            bytes[in] = static_cast<char>(next(state));
            keepCrcs = true;
          }
        }
        break;
    }
    if (bytes.empty()) return bytes;
  }
  if (keepCrcs) fixHeaderCrcs(bytes);
  return bytes;
}

}  // namespace ArchiveFuzz

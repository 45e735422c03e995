// A 7z archive read with the LZMA SDK.
#include "archive/SevenZipArchive.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "archive/FolderDecoder.h"

namespace {

// kAlloc serves the opened database and extracted blocks, kAllocTemp the SDK's scratch use while
// opening and extracting.
const ISzAlloc kAlloc = {SzAlloc, SzFree};
const ISzAlloc kAllocTemp = {SzAllocTemp, SzFreeTemp};

constexpr size_t kLookBufferSize = 1 << 18;
constexpr size_t kPiece = 1 << 20;

// A folder with any coder of this ID is reported as encrypted, in `reading` and in
// headerEncrypted.
constexpr std::uint32_t kAes = 0x06F10701;

// The coders the SDK decodes, alone or in the chains it knows.
bool sdkDecodes(std::uint32_t methodId) {
  // `reading` calls a multi-coder folder InMemory only when every one of its coders is in this
  // list.
  switch (methodId) {
    case 0x03:        // Delta
    case 0x0A:        // ARM64
    case 0x0B:        // RISC-V
    case 0x03030103:  // BCJ (x86)
    case 0x0303011B:  // BCJ2
    case 0x03030205:  // PowerPC
    case 0x03030401:  // IA64
    case 0x03030501:  // ARM
    case 0x03030701:  // ARM Thumb
    case 0x03030805:  // SPARC
      return true;
    default:
      return FolderDecoder::isStreamable(methodId);
  }
}

// Where a tar archive says it is one.
constexpr size_t kTarMagicAt = 257;

// The start of an archive in a format other than 7z that 7-Zip reads.
bool hasOtherSignature(std::string_view start) {
  using namespace std::string_view_literals;
  // Each signature is compared at offset zero; the split literal keeps the \xFD escape from taking
  // the following 7 as another hex digit.
  for (const std::string_view signature :
       {"PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv, "Rar!\x1A\x07"sv, "\x1F\x8B"sv, "BZh"sv,
        "\xFD"
        "7zXZ\0"sv,
        "\x28\xB5\x2F\xFD"sv, "MSCF"sv})
    if (start.starts_with(signature)) return true;
  // The min keeps a short read from throwing in substr: a file shorter than kTarMagicAt bytes is
  // simply not tar.
  return start.substr(std::min(start.size(), kTarMagicAt)).starts_with("ustar");
}

bool usesAes(const CSzFolder& folder) {
  for (UInt32 c = 0; c < folder.NumCoders; ++c)
    if (folder.Coders[c].MethodID == kAes) return true;
  return false;
}

// Reads the numbers and bytes of a 7z header.
class HeaderReader {
 public:
  // Holds the CSzData by reference and advances its pointer and size as it reads, so after reading
  // the caller's `data` starts at the first byte not read.
  explicit HeaderReader(CSzData& data) : data_(data) {}
  bool byte(Byte& value) {
    if (data_.Size == 0) return false;
    value = *data_.Data++;
    --data_.Size;
    return true;
  }
  bool skip(std::uint64_t count) {
    if (count > data_.Size) return false;
    data_.Data += count;
    data_.Size -= static_cast<size_t>(count);
    return true;
  }
  // 7z's variable-length number: the first byte's leading ones count the bytes that follow.
  bool number(std::uint64_t& value) {
    Byte first = 0;
    if (!byte(first)) return false;
    value = 0;
    for (unsigned i = 0, mask = 0x80; i < 8; ++i, mask >>= 1) {
      if ((first & mask) == 0) {
        value |= static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
        return true;
      }
      Byte next = 0;
      if (!byte(next)) return false;
      value |= static_cast<std::uint64_t>(next) << (8 * i);
    }
    // A first byte of eight ones is followed by eight bytes, the whole 64-bit value.
    return true;
  }

 private:
  CSzData& data_;
};

constexpr std::uint32_t kLzma2 = 0x21;
// Above this many blocks unpackInBlocks falls back to the single decoder.
constexpr size_t kMostBlocks = 1 << 16;

// The CRC of two pieces of data one after the other, from the CRC of each and the second's
// length (as zlib's crc32_combine: the first CRC carried through the second's length of zero
// bits, by squaring the matrix of one zero bit).
std::uint32_t gf2Times(const std::uint32_t* matrix, std::uint32_t vector) {
  // Multiplies a 32 by 32 matrix over GF(2), stored as 32 columns, by a vector: the XOR of the
  // columns whose bit is set in it.
  std::uint32_t sum = 0;
  for (; vector; vector >>= 1, ++matrix)
    if (vector & 1) sum ^= *matrix;
  return sum;
}

void gf2Square(std::uint32_t* square, const std::uint32_t* matrix) {
  for (int n = 0; n < 32; ++n) square[n] = gf2Times(matrix, matrix[n]);
}

// Works on final CRC values and a length in bytes: the first square inside the loop is the
// operator for one zero byte, each later one doubles it. A length of 5, binary 101, applies the
// one-byte and four-byte operators.
std::uint32_t combineCrcs(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
  // An empty second piece leaves the first CRC as it is.
  if (secondLength == 0) return first;
  std::uint32_t even[32], odd[32];
  odd[0] = 0xEDB88320u;  // one zero bit
  for (std::uint32_t n = 1, row = 1; n < 32; ++n, row <<= 1) odd[n] = row;
  gf2Square(even, odd);  // two zero bits
  gf2Square(odd, even);  // four
  do {
    gf2Square(even, odd);
    if (secondLength & 1) first = gf2Times(even, first);
    secondLength >>= 1;
    if (!secondLength) break;
    gf2Square(odd, even);
    if (secondLength & 1) first = gf2Times(odd, first);
    secondLength >>= 1;
  } while (secondLength);
  return first ^ second;
}

// An LZMA2 block: from a chunk that resets the dictionary to the next such chunk, it decodes
// without anything before it.
struct Lzma2Block {
  std::uint64_t packOffset;    // from the folder's packed start
  std::uint64_t unpackOffset;  // in the folder's output
  // Filled in when the next block's start is found, or after the scan for the last block.
  std::uint64_t packSize = 0;
  std::uint64_t unpackSize = 0;
};

}  // namespace

// One per archive: it owns the input, the look-ahead the SDK reads through and the opened
// database. The SDK reaches the input only through `stream`, set as look.realStream.
struct SevenZipArchive::State {
  // What the SDK reads through; the SDK hands it back to read() and seek().
  struct Stream {
    ISeekInStream vt;  // first: a pointer to it is one to the Stream
    State* state;
  } stream{{read, seek}, this};
  std::unique_ptr<ArchiveInput> input;
  // Tracked here for SZ_SEEK_CUR, since ArchiveInput cannot tell its position.
  std::uint64_t position = 0;
  // While unpacking: a stop ends every read, and each read is counted.
  const std::stop_token* stop = nullptr;
  // Counts packed bytes read, for unpackInMemory's progress; unpack resets it to 0.
  std::uint64_t packedRead = 0;
  std::function<void()> onRead;
  std::mutex inputLock;  // while blocks are decoded by several threads
  CLookToRead2 look{};
  std::unique_ptr<Byte[]> lookBuffer{new Byte[kLookBufferSize]};
  CSzArEx db{};
  // The database is freed only after SzArEx_Open succeeded.
  bool opened = false;

  explicit State(std::unique_ptr<ArchiveInput> from) : input(std::move(from)) {
    LookToRead2_CreateVTable(&look, False);
    look.buf = lookBuffer.get();
    look.bufSize = kLookBufferSize;
    look.realStream = &stream.vt;
    LookToRead2_INIT(&look) SzArEx_Init(&db);
  }
  ~State() {
    if (opened) SzArEx_Free(&db, &kAlloc);
  }

  // Valid because vt is Stream's first member, so the pointer the SDK hands back is the Stream's.
  static State& of(ISeekInStreamPtr stream) {
    return *reinterpret_cast<const Stream*>(stream)->state;
  }
  static SRes read(ISeekInStreamPtr stream, void* buffer, size_t* size) {
    State& state = of(stream);
    // A stop makes every read fail, which ends the SDK's work; callers then check stop_requested
    // to report Stopped rather than Damaged.
    if (state.stop && state.stop->stop_requested()) return SZ_ERROR_PROGRESS;
    if (!state.input->read(buffer, *size)) return SZ_ERROR_READ;
    state.position += *size;
    state.packedRead += *size;
    if (state.onRead) state.onRead();
    return SZ_OK;
  }
  static SRes seek(ISeekInStreamPtr stream, Int64* position, ESzSeek origin) {
    State& state = of(stream);
    std::uint64_t base = 0;
    if (origin == SZ_SEEK_CUR) {
      base = state.position;
    } else if (origin == SZ_SEEK_END && !state.input->size(base)) {
      return SZ_ERROR_READ;
    }
    // The target is reached in signed arithmetic, and a negative one is refused.
    const Int64 target = static_cast<Int64>(base) + *position;
    if (target < 0 || !state.input->seek(static_cast<std::uint64_t>(target))) return SZ_ERROR_READ;
    state.position = static_cast<std::uint64_t>(target);
    *position = target;
    return SZ_OK;
  }

  // The coders of `folder`; false when they cannot be read.
  bool folder(UInt32 index, CSzFolder& folder) const {
    // A folder's coder records are the bytes of CodersData between its offset and the next
    // folder's; SzGetNextFolderItem parses them.
    CSzData data{db.db.CodersData + db.db.FoCodersOffsets[index],
                 db.db.FoCodersOffsets[index + 1] - db.db.FoCodersOffsets[index]};
    return SzGetNextFolderItem(&folder, &data) == SZ_OK;
  }
  // The folder that holds `entry`; none for an empty file or a directory.
  std::optional<UInt32> folderOf(size_t entry) const {
    // The SDK marks an entry without data with -1.
    const UInt32 folder = db.FileToFolder[entry];
    return folder == static_cast<UInt32>(-1) ? std::nullopt : std::optional<UInt32>(folder);
  }
  // Where `entry` starts in its folder's unpacked bytes.
  std::uint64_t offsetInFolder(size_t entry, UInt32 folder) const {
    // An entry at unpack position 1500 in a folder whose first file starts at 1000 begins 500
    // bytes into the folder.
    return db.UnpackPositions[entry] - db.UnpackPositions[db.FolderToFile[folder]];
  }
  // Where a one-coder folder's packed data starts in the archive, and how long it is.
  std::uint64_t packStart(UInt32 folder) const {
    // dataPos plus the offset of the folder's first pack stream; only that one stream is counted,
    // which is all a one-coder folder has.
    return db.dataPos + db.db.PackPositions[db.db.FoStartPackStreamIndex[folder]];
  }
  std::uint64_t packSize(UInt32 folder) const {
    const UInt32 stream = db.db.FoStartPackStreamIndex[folder];
    // PackPositions is cumulative, so a stream's size is the difference of its neighbours.
    return db.db.PackPositions[stream + 1] - db.db.PackPositions[stream];
  }
  // The properties of `coder` of `folder`.
  const Byte* props(UInt32 folder, const CSzCoderInfo& coder) const {
    return db.db.CodersData + db.db.FoCodersOffsets[folder] + coder.PropsOffset;
  }
  // Whether `crc` (final) is the one the archive gives `entry`, where it gives one.
  bool crcMatches(size_t entry, std::uint32_t crc) const {
    // Where the archive gives no CRC for the entry, any value passes.
    return !SzBitWithVals_Check(&db.CRCs, entry) || crc == db.CRCs.Vals[entry];
  }
};

SevenZipArchive::SevenZipArchive(std::unique_ptr<ArchiveInput> input)
    : state_(std::make_unique<State>(std::move(input))) {}

SevenZipArchive::~SevenZipArchive() = default;

SevenZipArchive::Opening SevenZipArchive::open() {
  // The SDK's CRC table must exist before SzArEx_Open or CrcUpdate; call_once builds it once even
  // when archives are opened on several threads at once.
  static std::once_flag crcTable;
  std::call_once(crcTable, [] { CrcGenerateTable(); });
  // Enough bytes for the 7z signature and for the five-byte "ustar" at kTarMagicAt.
  Byte start[kTarMagicAt + 5] = {};
  size_t read = sizeof start;
  if (!state_->input->seek(0) || !state_->input->read(start, read)) return Opening::Damaged;
  if (read < k7zSignatureSize || std::memcmp(start, k7zSignature, k7zSignatureSize) != 0)
    return hasOtherSignature(std::string_view(reinterpret_cast<const char*>(start), read))
               ? Opening::OtherFormat
               : Opening::NotAnArchive;
  // The signature read moved the input; the position is reset so State's SZ_SEEK_CUR stays right.
  if (!state_->input->seek(0)) return Opening::Damaged;
  state_->position = 0;
  LookToRead2_INIT(&state_->look) const SRes result =
      SzArEx_Open(&state_->db, &state_->look.vt, &kAlloc, &kAllocTemp);
  // The SDK gives SZ_ERROR_UNSUPPORTED for more than one cause; headerEncrypted tells the AES case
  // apart.
  if (result == SZ_ERROR_UNSUPPORTED)
    return headerEncrypted() ? Opening::Encrypted : Opening::Unsupported;
  if (result != SZ_OK) return Opening::Damaged;
  state_->opened = true;
  const CSzArEx& db = state_->db;
  entries_.resize(db.NumFiles);
  std::vector<UInt16> name;
  for (UInt32 i = 0; i < db.NumFiles; ++i) {
    // The first call, with null, gives the name's length in UTF-16 units, terminator included; the
    // second fills the buffer.
    name.resize(SzArEx_GetFileNameUtf16(&db, i, nullptr));
    SzArEx_GetFileNameUtf16(&db, i, name.data());
    Entry& entry = entries_[i];
    // The path is cut at the first null unit.
    entry.path.assign(name.begin(), std::find(name.begin(), name.end(), UInt16{0}));
    entry.directory = SzArEx_IsDir(&db, i);
    entry.size = SzArEx_GetFileSize(&db, i);
  }
  return Opening::Opened;
}

// The SDK cannot read an entry list packed with AES. Whether that is why it gave up: the
// list's own header names the coders it was packed with.
bool SevenZipArchive::headerEncrypted() {
  Byte start[k7zStartHeaderSize];
  size_t read = sizeof start;
  if (!state_->input->seek(0) || !state_->input->read(start, read) || read < sizeof start)
    return false;
  const auto little64 = [&](size_t at) {
    std::uint64_t value = 0;
    for (size_t i = 8; i-- > 0;) value = value << 8 | start[at + i];
    return value;
  };
  // The start header's little-endian fields at bytes 12 and 20 are the next header's offset and
  // size.
  const std::uint64_t offset = little64(12);
  const std::uint64_t size = little64(20);
  // A zero size, one above 64 KiB or a huge offset is not worth reading; the offset bound also
  // keeps sizeof start + offset from overflowing.
  if (size == 0 || size > (1 << 16) || offset > (std::uint64_t{1} << 62)) return false;
  std::vector<Byte> header(static_cast<size_t>(size));
  size_t got = header.size();
  // The offset counts from the end of the start header.
  if (!state_->input->seek(sizeof start + offset) || !state_->input->read(header.data(), got) ||
      got < header.size())
    return false;

  CSzData data{header.data(), header.size()};
  HeaderReader in(data);
  constexpr Byte kEnd = 0x00, kPackInfo = 0x06, kUnpackInfo = 0x07, kSize = 0x09, kCrc = 0x0A,
                 kFolder = 0x0B, kEncodedHeader = 0x17;
  Byte id = 0;
  std::uint64_t packStart = 0, packStreams = 0;
  // An encoded header must start with its marker and pack info: the pack position and stream
  // count, at most 64 streams.
  if (!in.byte(id) || id != kEncodedHeader || !in.byte(id) || id != kPackInfo ||
      !in.number(packStart) || !in.number(packStreams) || packStreams > 64)
    return false;
  // The pack info's properties are skipped up to kEnd: sizes are one number per stream, CRCs a
  // defined-bit vector and four bytes each, anything else by its stated length.
  for (;;) {
    if (!in.byte(id)) return false;
    if (id == kEnd) break;
    std::uint64_t value = 0;
    if (id == kSize) {
      for (std::uint64_t s = 0; s < packStreams; ++s)
        if (!in.number(value)) return false;
    } else if (id == kCrc) {
      Byte allDefined = 0;
      if (!in.byte(allDefined)) return false;
      std::uint64_t defined = packStreams;
      if (!allDefined) {
        defined = 0;
        for (std::uint64_t s = 0; s < packStreams; s += 8) {
          Byte bits = 0;
          if (!in.byte(bits)) return false;
          // Counts set bits: 0xA0 gives two defined CRCs.
          for (; bits; bits &= bits - 1) ++defined;
        }
      }
      if (!in.skip(4 * defined)) return false;
    } else if (!in.number(value) || !in.skip(value)) {
      return false;
    }
  }
  std::uint64_t folders = 0;
  Byte external = 0;
  // The unpack info must open with a folder list of at least one folder, stored inline, not
  // external.
  if (!in.byte(id) || id != kUnpackInfo || !in.byte(id) || id != kFolder || !in.number(folders) ||
      folders == 0 || !in.byte(external) || external != 0)
    return false;
  CSzFolder folder;
  // `data` now starts at the first folder's coders, since HeaderReader advanced it; only that
  // folder is checked for AES.
  return SzGetNextFolderItem(&folder, &data) == SZ_OK && usesAes(folder);
}

// Checks run in order: entries without data are streamed, then AES, then a single streamable
// coder, then an SDK chain bounded by the memory limit.
SevenZipArchive::Reading SevenZipArchive::reading(size_t entry, std::uint64_t inMemoryLimit) const {
  const std::optional<UInt32> folderIndex = state_->folderOf(entry);
  if (!folderIndex) return Reading::Streamed;
  CSzFolder folder;
  if (!state_->folder(*folderIndex, folder)) return Reading::Unsupported;
  if (usesAes(folder)) return Reading::Encrypted;
  if (folder.NumCoders == 1 && folder.NumPackStreams == 1 && folder.Coders[0].NumStreams == 1 &&
      FolderDecoder::isStreamable(folder.Coders[0].MethodID))
    return Reading::Streamed;
  for (UInt32 c = 0; c < folder.NumCoders; ++c)
    if (!sdkDecodes(folder.Coders[c].MethodID)) return Reading::Unsupported;
  // The whole folder's unpacked size is compared, since the SDK extracts the whole folder into
  // memory.
  return SzAr_GetFolderUnpackSize(&state_->db.db, *folderIndex) <= inMemoryLimit
             ? Reading::InMemory
             : Reading::TooLarge;
}

std::uint64_t SevenZipArchive::unpackWork(size_t entry) const {
  const std::optional<UInt32> folder = state_->folderOf(entry);
  // Earlier files of a solid folder are decoded and passed over too, so an entry 500 bytes into
  // its folder with 200 bytes of its own is 700 bytes of work.
  return (folder ? state_->offsetInFolder(entry, *folder) : 0) + entries_[entry].size;
}

SevenZipArchive::Unpacking SevenZipArchive::unpack(size_t entry, const Take& take,
                                                   std::stop_token stop,
                                                   std::atomic<std::uint64_t>& decoded) {
  decoded = 0;
  if (!state_->folderOf(entry)) return Unpacking::Unpacked;  // no bytes to unpack
  // Seen by State::read and BlockInput::read; cleared before returning, since `stop` is this
  // call's local.
  state_->stop = &stop;
  state_->packedRead = 0;
  // UINT64_MAX lets any in-memory folder through here; the size limit is for callers asking
  // `reading` beforehand.
  const Reading how = reading(entry, UINT64_MAX);
  std::optional<Unpacking> result;
  // No result means blocks could not be used, and the one decoder unpacks the entry.
  if (how == Reading::Streamed) result = unpackInBlocks(entry, take, stop, decoded);
  if (!result)
    result = how == Reading::Streamed   ? unpackStreamed(entry, take, stop, decoded)
             : how == Reading::InMemory ? unpackInMemory(entry, take, stop, decoded)
                                        : Unpacking::Damaged;
  state_->stop = nullptr;
  state_->onRead = nullptr;
  return *result;
}

std::optional<SevenZipArchive::Unpacking> SevenZipArchive::unpackInBlocks(
    size_t entry, const Take& take, const std::stop_token& stop,
    std::atomic<std::uint64_t>& decoded) {
  // At most four threads; hardware_concurrency returns 0 when unknown, which leaves the one
  // decoder.
  const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
  const CSzArEx& db = state_->db;
  const UInt32 folderIndex = *state_->folderOf(entry);
  CSzFolder folder;
  if (threads < 2 || !state_->folder(folderIndex, folder) || folder.Coders[0].MethodID != kLzma2 ||
      folder.Coders[0].PropsSize != 1)
    return std::nullopt;
  const std::uint64_t folderSize = SzAr_GetFolderUnpackSize(&db.db, folderIndex);
  // Blocks are used only when the entry is the whole folder: their folder offsets are then the
  // entry's, and the combined CRC is the entry's.
  if (state_->offsetInFolder(entry, folderIndex) != 0 || entries_[entry].size != folderSize)
    return std::nullopt;
  const std::uint64_t packStart = state_->packStart(folderIndex);
  const std::uint64_t packSize = state_->packSize(folderIndex);

  // The chunks' headers say where each block starts; anything unexpected leaves the whole to
  // the one decoder, which tells what is wrong.
  std::vector<Lzma2Block> blocks;
  std::uint64_t at = 0, unpacked = 0;
  for (size_t chunk = 0;; ++chunk) {
    if (chunk % 4096 == 0 && stop.stop_requested()) return Unpacking::Stopped;
    Byte header[6];
    size_t read = sizeof header;
    // Chunk headers are read straight from the input, before any worker starts, so no lock is
    // needed yet.
    if (at >= packSize || !state_->input->seek(packStart + at) ||
        !state_->input->read(header, read) || read == 0)
      return std::nullopt;
    const Byte control = header[0];
    if (control == 0) break;  // the end
    bool reset = false;
    std::uint64_t chunkPacked = 0, chunkUnpacked = 0;
    // An uncompressed chunk: header 01 00 FF gives 256 unpacked bytes, 259 packed with the 3-byte
    // header; only control 1 resets the dictionary.
    if (control == 1 || control == 2) {
      if (read < 3) return std::nullopt;
      chunkUnpacked = (header[1] << 8 | header[2]) + 1u;
      chunkPacked = 3 + chunkUnpacked;
      reset = control == 1;
    } else if (control >= 0x80) {
      if (read < 6) return std::nullopt;
      chunkUnpacked = ((control & 0x1Fu) << 16 | header[1] << 8 | header[2]) + 1u;
      chunkPacked = ((control >> 5 & 3) >= 2 ? 6 : 5) + (header[3] << 8 | header[4]) + 1u;
      reset = (control >> 5 & 3) == 3;
    } else {
      return std::nullopt;
    }
    if (reset) {
      // So many blocks are no packing 7-Zip makes: one decoder is enough for them.
      if (blocks.size() >= kMostBlocks) return std::nullopt;
      // The previous block ends where this one starts.
      if (!blocks.empty()) blocks.back().packSize = at - blocks.back().packOffset;
      blocks.push_back({at, unpacked});
    } else if (blocks.empty()) {
      return std::nullopt;
    }
    blocks.back().unpackSize += chunkUnpacked;
    at += chunkPacked;
    unpacked += chunkUnpacked;
  }
  if (blocks.size() < 2 || unpacked != folderSize) return std::nullopt;
  // The last block takes the end mark, one byte, so its decoder can find the end.
  blocks.back().packSize = at + 1 - blocks.back().packOffset;  // with the end mark

  // Each thread takes the next block and reads the packed data through a look-ahead of its own,
  // the archive's file shared under a lock.
  struct BlockInput {
    ISeekInStream vt;  // first: a pointer to it is one to the BlockInput
    State* state;
    // This thread's own position; each read seeks to it under the lock, since the shared input has
    // a single position.
    std::uint64_t position = 0;
    static SRes read(ISeekInStreamPtr stream, void* buffer, size_t* size) {
      auto& self = *reinterpret_cast<BlockInput*>(const_cast<ISeekInStream*>(stream));
      if (self.state->stop && self.state->stop->stop_requested()) return SZ_ERROR_PROGRESS;
      const std::lock_guard<std::mutex> lock(self.state->inputLock);
      if (!self.state->input->seek(self.position) || !self.state->input->read(buffer, *size))
        return SZ_ERROR_READ;
      self.position += *size;
      return SZ_OK;
    }
    static SRes seek(ISeekInStreamPtr stream, Int64* position, ESzSeek origin) {
      auto& self = *reinterpret_cast<BlockInput*>(const_cast<ISeekInStream*>(stream));
      // Only absolute seeks are accepted; each block is positioned with LookInStream_SeekTo.
      if (origin != SZ_SEEK_SET || *position < 0) return SZ_ERROR_UNSUPPORTED;
      self.position = static_cast<std::uint64_t>(*position);
      return SZ_OK;
    }
  };
  // Hands out each block to one thread, in index order.
  std::atomic<size_t> nextBlock = 0;
  std::atomic<std::uint64_t> done = 0;
  // A failure on any thread stops every thread at its next block and in its next take.
  std::atomic<bool> failed = false;
  // One CRC per block, combined in block order afterwards, since blocks finish out of order.
  std::vector<std::uint32_t> crcs(blocks.size(), CRC_INIT_VAL);
  std::vector<SRes> results(blocks.size(), SZ_OK);
  // char rather than bool: std::vector<bool> packs bits, so threads writing neighbouring entries
  // would share a byte.
  std::vector<char> refused(blocks.size(), 0);
  const Byte* props = state_->props(folderIndex, folder.Coders[0]);
  const auto work = [&] {
    BlockInput input{{BlockInput::read, BlockInput::seek}, state_.get()};
    CLookToRead2 look{};
    const std::unique_ptr<Byte[]> buffer(new (std::nothrow) Byte[kLookBufferSize]);
    if (!buffer) {
      failed = true;
      return;
    }
    LookToRead2_CreateVTable(&look, False);
    look.buf = buffer.get();
    look.bufSize = kLookBufferSize;
    look.realStream = &input.vt;
    for (size_t b; !failed && (b = nextBlock++) < blocks.size();) {
      const Lzma2Block& block = blocks[b];
      LookToRead2_INIT(&look) SRes result =
          LookInStream_SeekTo(&look.vt, packStart + block.packOffset);
      std::uint64_t produced = 0;
      if (result == SZ_OK)
        result = FolderDecoder::decode(kLzma2, props, 1, &look.vt, block.packSize, block.unpackSize,
                                       [&](const Byte* bytes, size_t size) {
                                         if (failed || stop.stop_requested()) return false;
                                         crcs[b] = CrcUpdate(crcs[b], bytes, size);
                                         // `take` is called from several threads and out of order,
                                         // each time with the piece's offset in the folder, which
                                         // is the entry's own offset.
                                         if (!take(block.unpackOffset + produced, bytes, size)) {
                                           refused[b] = 1;
                                           return false;
                                         }
                                         produced += size;
                                         // `decoded` shows the running total over all threads.
                                         decoded = done += size;
                                         return true;
                                       });
      results[b] = result;
      // Fewer bytes than the block holds means the decoding was ended, by a stop or another
      // thread's failure.
      if (result != SZ_OK || produced != block.unpackSize) {
        failed = true;
        return;
      }
    }
  };
  try {
    std::vector<std::jthread> helpers;
    // The caller's thread is the last worker; the jthreads are joined when the vector leaves the
    // try block, on an exception as well.
    for (unsigned t = 1; t < std::min<size_t>(threads, blocks.size()); ++t)
      helpers.emplace_back(work);
    work();
  } catch (const std::system_error&) {
    failed = true;  // no thread for the work: the one decoder does it, from the start
    // A stop falls through to Stopped below.
    if (!stop.stop_requested()) return std::nullopt;
  }
  // Reported in order: a stop, a refused take, memory, damage, then the CRC.
  if (stop.stop_requested()) return Unpacking::Stopped;
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (refused[b]) return Unpacking::TakeFailed;
    if (results[b] == SZ_ERROR_MEM) return Unpacking::OutOfMemory;
  }
  if (failed) return Unpacking::Damaged;
  // Each block's CRC is finalized and combined with its unpacked length in bytes.
  std::uint32_t crc = CRC_GET_DIGEST(crcs[0]);
  for (size_t b = 1; b < blocks.size(); ++b)
    crc = combineCrcs(crc, CRC_GET_DIGEST(crcs[b]), blocks[b].unpackSize);
  if (!state_->crcMatches(entry, crc)) return Unpacking::Damaged;
  return Unpacking::Unpacked;
}

SevenZipArchive::Unpacking SevenZipArchive::unpackStreamed(size_t entry, const Take& take,
                                                           const std::stop_token& stop,
                                                           std::atomic<std::uint64_t>& decoded) {
  const CSzArEx& db = state_->db;
  const UInt32 folderIndex = *state_->folderOf(entry);
  CSzFolder folder;
  if (!state_->folder(folderIndex, folder)) return Unpacking::Damaged;
  const std::uint64_t folderSize = SzAr_GetFolderUnpackSize(&db.db, folderIndex);
  const std::uint64_t begin = state_->offsetInFolder(entry, folderIndex);
  const std::uint64_t end = begin + entries_[entry].size;
  // end < begin catches begin + size overflowing.
  if (end > folderSize || end < begin) return Unpacking::Damaged;
  // A stop fails the read this seek makes, so it is told apart from damage.
  if (LookInStream_SeekTo(&state_->look.vt, state_->packStart(folderIndex)) != SZ_OK)
    return stop.stop_requested() ? Unpacking::Stopped : Unpacking::Damaged;

  // Bytes before the entry (earlier files of a solid block) are decoded and passed over; the
  // decoding ends at the entry's last byte.
  UInt32 crc = CRC_INIT_VAL;
  std::uint64_t at = 0;
  bool refused = false;
  // An empty entry at offset 0 has reached its end at once; the first piece is then refused.
  bool reachedEnd = end == 0;
  const CSzCoderInfo& coder = folder.Coders[0];
  const SRes result = FolderDecoder::decode(
      coder.MethodID, state_->props(folderIndex, coder), coder.PropsSize, &state_->look.vt,
      state_->packSize(folderIndex), folderSize, [&](const Byte* bytes, size_t size) {
        if (stop.stop_requested() || reachedEnd) return false;
        // With a 1 MiB piece at 1 MiB and the entry from 1.5 to 1.7 MiB, take gets 0.2 MiB from
        // half a MiB into the piece, at entry offset 0.
        const std::uint64_t from = std::max(at, begin);
        const std::uint64_t to = std::min(at + size, end);
        if (from < to) {
          const Byte* piece = bytes + (from - at);
          const size_t length = static_cast<size_t>(to - from);
          crc = CrcUpdate(crc, piece, length);
          if (!take(from - begin, piece, length)) {
            refused = true;
            return false;
          }
        }
        at += size;
        decoded = std::min(at, end);
        reachedEnd = at >= end;
        // Refusing once the entry is out stops the rest of the folder from being decoded.
        return !reachedEnd;
      });
  if (stop.stop_requested()) return Unpacking::Stopped;
  if (refused) return Unpacking::TakeFailed;
  // Once the entry's last byte is out, what the decoder found after it is another file's.
  if (!reachedEnd) return result == SZ_ERROR_MEM ? Unpacking::OutOfMemory : Unpacking::Damaged;
  if (!state_->crcMatches(entry, CRC_GET_DIGEST(crc))) return Unpacking::Damaged;
  return Unpacking::Unpacked;
}

SevenZipArchive::Unpacking SevenZipArchive::unpackInMemory(size_t entry, const Take& take,
                                                           const std::stop_token& stop,
                                                           std::atomic<std::uint64_t>& decoded) {
  const CSzArEx& db = state_->db;
  const UInt32 folderIndex = *state_->folderOf(entry);
  const std::uint64_t packTotal =
      db.db.PackPositions[db.db.FoStartPackStreamIndex[folderIndex + 1]] -
      db.db.PackPositions[db.db.FoStartPackStreamIndex[folderIndex]];
  // The SDK decodes the whole block in one call: its progress is the packed data read.
  const std::uint64_t work = unpackWork(entry);
  // Called on each SDK read: with 30 of 120 MB packed read and 400 MB of work, `decoded` is 100
  // MB.
  state_->onRead = [&] {
    const double share = packTotal ? static_cast<double>(state_->packedRead) / packTotal : 1.0;
    decoded = static_cast<std::uint64_t>(std::min(share, 1.0) * static_cast<double>(work));
  };
  // An empty block cache, so SzArEx_Extract decodes the folder afresh; the block is freed below.
  UInt32 blockIndex = static_cast<UInt32>(-1);
  Byte* block = nullptr;
  size_t blockSize = 0, offset = 0, size = 0;
  const SRes result = SzArEx_Extract(&db, &state_->look.vt, static_cast<UInt32>(entry), &blockIndex,
                                     &block, &blockSize, &offset, &size, &kAlloc, &kAllocTemp);
  const std::unique_ptr<Byte, void (*)(Byte*)> owned(block,
                                                     [](Byte* b) { ISzAlloc_Free(&kAlloc, b); });
  // Cleared before the lambda's references to this call's locals go out of scope.
  state_->onRead = nullptr;
  if (stop.stop_requested()) return Unpacking::Stopped;
  if (result == SZ_ERROR_MEM) return Unpacking::OutOfMemory;
  if (result != SZ_OK) return Unpacking::Damaged;
  decoded = work;
  for (size_t done = 0; done < size;) {
    if (stop.stop_requested()) return Unpacking::Stopped;
    // `take` gets at most kPiece bytes a call, with a stop checked between calls.
    const size_t piece = std::min(kPiece, size - done);
    if (!take(done, block + offset + done, piece)) return Unpacking::TakeFailed;
    done += piece;
  }
  return Unpacking::Unpacked;
}

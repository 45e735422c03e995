// Decoding a single-coder folder as a stream.
#include "archive/FolderDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "7zAlloc.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"
#include "Ppmd7.h"
#include "archive/PieceHandover.h"

namespace {

// decode() switches on exactly these four method IDs, and isStreamable accepts the same four; any
// other coder is left to the SDK's whole-folder extraction.
constexpr std::uint32_t kCopy = 0;
constexpr std::uint32_t kLzma2 = 0x21;
constexpr std::uint32_t kLzma = 0x030101;
constexpr std::uint32_t kPpmd = 0x030401;

// The SDK's allocator pair, passed to the LZMA, LZMA2 and PPMd allocations; windows and pieces
// come from std::malloc instead.
const ISzAlloc kAlloc = {SzAlloc, SzFree};

// Output is handed over, and the caller's stop looked at, at least every megabyte.
constexpr size_t kPiece = 1 << 20;
// Packed bytes asked of the input at a time.
constexpr size_t kLookAhead = 1 << 18;

// Windows and pieces are taken with std::malloc, so a failed allocation gives null and becomes
// SZ_ERROR_MEM instead of an exception.
struct FreeDeleter {
  void operator()(Byte* bytes) const { std::free(bytes); }
};
using Buffer = std::unique_ptr<Byte, FreeDeleter>;

// Clamps a 64-bit count to a size_t limit: atMost(5000000, kPiece) is 1048576, atMost(300, kPiece)
// is 300.
size_t atMost(std::uint64_t value, size_t limit) {
  return value < limit ? static_cast<size_t>(value) : limit;
}

// The window an LZMA stream is decoded through: its dictionary, but no larger than its output,
// which no match can reach beyond.
size_t windowSize(std::uint32_t dictionary, std::uint64_t unpackSize) {
  // A 64 MiB dictionary for a 100 KB folder gives a 100 KB window; an empty folder still gets one
  // byte, and on a 32-bit build the SIZE_MAX clamp keeps the cast in range.
  return std::max<size_t>(atMost(std::min<std::uint64_t>(dictionary, unpackSize), SIZE_MAX), 1);
}

// Runs an LZMA or LZMA2 decoder whose `step` writes into the circular window `window` of
// `windowBytes` at `windowPos`. The pieces are taken on a second thread; the decoder waits only
// before it decodes over bytes not yet taken.
template <typename Step>
SRes decodeThroughWindow(Byte* window, size_t windowBytes, SizeT& windowPos, ILookInStreamPtr input,
                         std::uint64_t packSize, std::uint64_t unpackSize,
                         const FolderDecoder::Take& take, Step step) {
  // `take` runs on the handover's thread, reading straight out of `window`; the waitUntilTaken
  // below keeps the decoder from overwriting bytes it has not read yet.
  PieceHandover handover(take);
  // Total bytes handed over so far; output byte n lands where byte n - windowBytes was, so that
  // earlier byte must be taken first.
  std::uint64_t handed = 0;
  const SRes result = [&]() -> SRes {
    std::uint64_t inLeft = packSize;
    std::uint64_t outLeft = unpackSize;
    while (outLeft > 0) {
      // The decoder writes no further than dicBufSize, so a full window is wrapped here by moving
      // its position back to the start.
      if (windowPos == windowBytes) windowPos = 0;
      const SizeT start = windowPos;
      // Room is bounded by the window's end, a piece and the output left. With a 3 MiB window, 3
      // MiB already handed and a room of 1 MiB, the wait below holds until the first 1 MiB is
      // taken, the bytes now to be overwritten.
      const SizeT room = atMost(outLeft, std::min(windowBytes - start, kPiece));
      // The bytes about to be decoded over were handed over a window ago.
      if (handed + room > windowBytes) handover.waitUntilTaken(handed + room - windowBytes);
      const void* in = nullptr;
      // Never asks for more than the folder's packed bytes left, so the look-ahead does not run
      // into the next folder's data.
      size_t available = atMost(inLeft, kLookAhead);
      RINOK(ILookInStream_Look(input, &in, &available))
      SizeT inProcessed = available;
      ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
      // Only the last piece asks the decoder to end exactly at the folder's size; earlier pieces
      // let it stop anywhere, since more output follows.
      const SRes stepped = step(start + room, static_cast<const Byte*>(in), &inProcessed,
                                room == outLeft ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
      // The input is advanced by what the step consumed before its result is checked, so the look
      // stream stays in step even on an error.
      inLeft -= inProcessed;
      RINOK(ILookInStream_Skip(input, inProcessed))
      const SizeT produced = windowPos - start;
      outLeft -= produced;
      if (produced > 0) {
        // Output from a step that then failed is still handed over. When the taker has ended, that
        // is SZ_OK, not an error.
        if (!handover.hand(window + start, produced)) return SZ_OK;
        handed += produced;
      }
      RINOK(stepped)
      if (outLeft == 0) break;
      // An end mark before the folder's size, or no way on.
      if (status == LZMA_STATUS_FINISHED_WITH_MARK) return SZ_ERROR_DATA;
      // No input consumed and no output made: with nothing left to look at the packed data ended
      // too soon, otherwise the decoder is stuck on its data.
      if (inProcessed == 0 && produced == 0)
        return available == 0 ? SZ_ERROR_INPUT_EOF : SZ_ERROR_DATA;
    }
    return SZ_OK;
  }();
  // Runs on every path, errors included, so the taker has finished with every piece before
  // `window`, owned by the caller, is freed; it rethrows what `take` threw.
  handover.finish();
  return result;
}

SRes decodeLzma(const Byte* props, unsigned propsSize, ILookInStreamPtr input,
                std::uint64_t packSize, std::uint64_t unpackSize, const FolderDecoder::Take& take) {
  CLzmaDec decoder;
  // The probabilities are allocated from the properties, which also set dicSize; the unique_ptr
  // frees them on every return below.
  LzmaDec_CONSTRUCT(&decoder) RINOK(LzmaDec_AllocateProbs(&decoder, props, propsSize, &kAlloc))
      const std::unique_ptr<CLzmaDec, void (*)(CLzmaDec*)>
          probs(&decoder, [](CLzmaDec* d) { LzmaDec_FreeProbs(d, &kAlloc); });
  const size_t windowBytes = windowSize(decoder.prop.dicSize, unpackSize);
  const Buffer window(static_cast<Byte*>(std::malloc(windowBytes)));
  if (!window) return SZ_ERROR_MEM;
  // The decoder is pointed at this buffer rather than one of its own, so LzmaDec_Init must follow
  // setting dic and dicBufSize.
  decoder.dic = window.get();
  decoder.dicBufSize = windowBytes;
  LzmaDec_Init(&decoder);
  return decodeThroughWindow(
      window.get(), windowBytes, decoder.dicPos, input, packSize, unpackSize, take,
      [&](SizeT limit, const Byte* in, SizeT* inSize, ELzmaFinishMode finish, ELzmaStatus* status) {
        return LzmaDec_DecodeToDic(&decoder, limit, in, inSize, finish, status);
      });
}

SRes decodeLzma2(const Byte* props, unsigned propsSize, ILookInStreamPtr input,
                 std::uint64_t packSize, std::uint64_t unpackSize,
                 const FolderDecoder::Take& take) {
  // An LZMA2 folder's properties are a single byte.
  if (propsSize != 1) return SZ_ERROR_UNSUPPORTED;
  CLzma2Dec decoder;
  Lzma2Dec_CONSTRUCT(&decoder) RINOK(Lzma2Dec_AllocateProbs(&decoder, props[0], &kAlloc))
      const std::unique_ptr<CLzma2Dec, void (*)(CLzma2Dec*)>
          probs(&decoder, [](CLzma2Dec* d) { Lzma2Dec_FreeProbs(d, &kAlloc); });
  // The LZMA2 decoder wraps an LZMA decoder; its dictionary fields are the ones
  // decodeThroughWindow drives.
  const size_t windowBytes = windowSize(decoder.decoder.prop.dicSize, unpackSize);
  const Buffer window(static_cast<Byte*>(std::malloc(windowBytes)));
  if (!window) return SZ_ERROR_MEM;
  decoder.decoder.dic = window.get();
  decoder.decoder.dicBufSize = windowBytes;
  Lzma2Dec_Init(&decoder);
  return decodeThroughWindow(
      window.get(), windowBytes, decoder.decoder.dicPos, input, packSize, unpackSize, take,
      [&](SizeT limit, const Byte* in, SizeT* inSize, ELzmaFinishMode finish, ELzmaStatus* status) {
        return Lzma2Dec_DecodeToDic(&decoder, limit, in, inSize, finish, status);
      });
}

// PPMd reads its input a byte at a time, through the input's look-ahead buffer.
struct ByteReader {
  IByteIn vt;  // first: the decoder hands this structure back as its IByteIn
  ILookInStreamPtr input;
  std::uint64_t left;  // packed bytes not yet looked at
  // begin to end is the block the last Look returned; begin is kept so the whole block can be
  // skipped once used.
  const Byte* begin = nullptr;
  const Byte* current = nullptr;
  const Byte* end = nullptr;
  bool pastEnd = false;  // a byte was asked for beyond the packed data, or could not be read
  // The first error from the look stream; once set, no more reads are tried.
  SRes result = SZ_OK;

  // Serves bytes from the current block, and only when it is used up skips it and looks at the
  // next, no more than `left`. The IByteIn returns a bare byte and has no way to report an error,
  // so past the end it returns 0 and sets pastEnd for the caller to check.
  static Byte read(IByteInPtr self) {
    auto* reader = reinterpret_cast<ByteReader*>(const_cast<IByteIn*>(self));
    if (reader->current != reader->end) return *reader->current++;
    if (reader->result == SZ_OK) {
      reader->result =
          ILookInStream_Skip(reader->input, static_cast<size_t>(reader->end - reader->begin));
      size_t available = atMost(reader->left, kLookAhead);
      const void* in = nullptr;
      if (reader->result == SZ_OK)
        reader->result = ILookInStream_Look(reader->input, &in, &available);
      if (reader->result == SZ_OK && available > 0) {
        reader->left -= available;
        reader->begin = reader->current = static_cast<const Byte*>(in);
        reader->end = reader->begin + available;
        return *reader->current++;
      }
      // Null pointers make the next call's Skip zero bytes.
      reader->begin = reader->current = reader->end = nullptr;
    }
    reader->pastEnd = true;
    return 0;
  }
};

SRes decodePpmd(const Byte* props, unsigned propsSize, ILookInStreamPtr input,
                std::uint64_t packSize, std::uint64_t unpackSize, const FolderDecoder::Take& take) {
  if (propsSize != 5) return SZ_ERROR_UNSUPPORTED;
  const unsigned order = props[0];
  const std::uint32_t memory =
      props[1] | props[2] << 8 | props[3] << 16 | static_cast<std::uint32_t>(props[4]) << 24;
  // Values outside the SDK's bounds are refused before Ppmd7_Alloc sees them.
  if (order < PPMD7_MIN_ORDER || order > PPMD7_MAX_ORDER || memory < PPMD7_MIN_MEM_SIZE ||
      memory > PPMD7_MAX_MEM_SIZE)
    return SZ_ERROR_UNSUPPORTED;
  CPpmd7 model;
  Ppmd7_Construct(&model);
  if (!Ppmd7_Alloc(&model, memory, &kAlloc)) return SZ_ERROR_MEM;
  const std::unique_ptr<CPpmd7, void (*)(CPpmd7*)> owned(&model,
                                                         [](CPpmd7* m) { Ppmd7_Free(m, &kAlloc); });
  Ppmd7_Init(&model, order);
  // `left` starts at packSize, so the reader never looks beyond this folder's packed data.
  ByteReader reader{{ByteReader::read}, input, packSize};
  model.rc.dec.Stream = &reader.vt;
  const auto inputFault = [&] {
    return reader.result != SZ_OK ? reader.result : SZ_ERROR_INPUT_EOF;
  };
  // Range decoder setup reads the first bytes: running out of input is an input error, any other
  // failure is data that does not decode.
  if (!Ppmd7z_RangeDec_Init(&model.rc.dec)) return reader.pastEnd ? inputFault() : SZ_ERROR_DATA;
  // Two pieces: one is decoded while the other is taken.
  const size_t pieceBytes = atMost(unpackSize, kPiece) + 1;
  const Buffer pieces[2] = {Buffer(static_cast<Byte*>(std::malloc(pieceBytes))),
                            Buffer(static_cast<Byte*>(std::malloc(pieceBytes)))};
  if (!pieces[0] || !pieces[1]) return SZ_ERROR_MEM;
  PieceHandover handover(take);
  const SRes result = [&]() -> SRes {
    std::uint64_t handed = 0;
    size_t lastSize = 0;
    int next = 0;
    for (std::uint64_t outLeft = unpackSize; outLeft > 0; next ^= 1) {
      // pieces[next] last held the piece handed before the latest one. After two 1 MiB pieces,
      // handed is 2 MiB and lastSize 1 MiB, so this waits until the first piece, in pieces[0], is
      // taken; on the first round it is 0 and nothing waits.
      handover.waitUntilTaken(handed - lastSize);  // the piece handed before the last one
      Byte* const piece = pieces[next].get();
      const size_t size = atMost(outLeft, kPiece);
      for (size_t i = 0; i < size; ++i) {
        const int symbol = Ppmd7z_DecodeSymbol(&model);
        // pastEnd is checked before the symbol, which was decoded from the zero bytes read returns
        // at the end.
        if (reader.pastEnd) return inputFault();
        if (symbol < 0) return SZ_ERROR_DATA;
        piece[i] = static_cast<Byte>(symbol);
      }
      outLeft -= size;
      if (!handover.hand(piece, size)) return SZ_OK;
      handed += size;
      lastSize = size;
    }
    // Reached only when every byte was handed over; the range decoder must then be at a clean end,
    // or the data is damaged.
    return Ppmd7z_RangeDec_IsFinishedOK(&model.rc.dec) ? SZ_OK : SZ_ERROR_DATA;
  }();
  handover.finish();
  return result;
}

// No handover thread: `take` reads straight from the look buffer on the caller's thread, and the
// input is skipped only after it returns.
SRes copy(ILookInStreamPtr input, std::uint64_t packSize, std::uint64_t unpackSize,
          const FolderDecoder::Take& take) {
  for (std::uint64_t inLeft = packSize, outLeft = unpackSize; outLeft > 0;) {
    const void* in = nullptr;
    // Bounded by both the packed and unpacked bytes left, so a packed stream longer than the
    // output is not taken past the folder's size.
    size_t available = atMost(std::min(inLeft, outLeft), kPiece);
    RINOK(ILookInStream_Look(input, &in, &available))
    if (available == 0) return SZ_ERROR_INPUT_EOF;
    if (!take(static_cast<const Byte*>(in), available)) return SZ_OK;
    RINOK(ILookInStream_Skip(input, available))
    inLeft -= available;
    outLeft -= available;
  }
  return SZ_OK;
}

}  // namespace

namespace FolderDecoder {

bool isStreamable(std::uint32_t methodId) {
  return methodId == kCopy || methodId == kLzma || methodId == kLzma2 || methodId == kPpmd;
}

SRes decode(std::uint32_t methodId, const Byte* props, unsigned propsSize, ILookInStreamPtr input,
            std::uint64_t packSize, std::uint64_t unpackSize, const Take& take) {
  switch (methodId) {
    case kCopy:
      return copy(input, packSize, unpackSize, take);
    case kLzma:
      return decodeLzma(props, propsSize, input, packSize, unpackSize, take);
    case kLzma2:
      return decodeLzma2(props, propsSize, input, packSize, unpackSize, take);
    case kPpmd:
      return decodePpmd(props, propsSize, input, packSize, unpackSize, take);
    default:
      return SZ_ERROR_UNSUPPORTED;
  }
}

}  // namespace FolderDecoder

// Decoding one folder of a 7z archive packed by a single coder (Copy, LZMA, LZMA2 or PPMd) as a
// stream: the output passes through a window the size of the coder's dictionary, never whole
// in memory.
#pragma once

#include <cstdint>
#include <functional>

#include "7zTypes.h"

namespace FolderDecoder {

// The coders decoded as a stream.
bool isStreamable(std::uint32_t methodId);

// Takes the next piece of output, at most a megabyte, on a thread of the decoder's own (Copy's
// on the caller's); false ends the decoding within a piece or two.
using Take = std::function<bool(const Byte* bytes, size_t size)>;

// Decodes `packSize` bytes from `input`, positioned at the folder's packed data, into the folder's
// `unpackSize` bytes, handing them to `take` in order. SZ_OK when every byte was handed over, or
// when `take` ended it; otherwise the SDK's error: SZ_ERROR_DATA for data that does not decode,
// SZ_ERROR_INPUT_EOF when the packed data ends too soon, SZ_ERROR_MEM, SZ_ERROR_UNSUPPORTED for
// properties it cannot use, or the input's own error.
SRes decode(std::uint32_t methodId, const Byte* props, unsigned propsSize, ILookInStreamPtr input,
            std::uint64_t packSize, std::uint64_t unpackSize, const Take& take);

}  // namespace FolderDecoder

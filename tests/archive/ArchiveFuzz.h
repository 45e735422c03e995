// Mutated archives through the archive reader: shared by the test under Wine and the native
// fuzz target that tools/fuzz-archive.sh builds with AddressSanitizer and UBSan.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ArchiveFuzz {

// What reading one archive came to.
struct Outcome {
  bool opened = false;
  int unpacked = 0;  // entries unpacked whole
  int refused = 0;   // entries found damaged, too large, encrypted or unsupported
  // An entry reported unpacked with another length than the archive gives it: a lie.
  bool wrongLength = false;
};

// Opens `archive`, then unpacks each entry it lists that the program would read, at most
// `outputLimit` bytes each.
Outcome read(std::string_view archive, std::uint64_t outputLimit = 64u << 20);

// `seed` changed by the `round`-th mutation of a fixed sequence: bits flipped, bytes set, sizes
// put at their limits, cut short or lengthened; some changes keep the archive's header CRCs
// right, so that the reading goes past them.
std::string mutate(std::string_view seed, std::uint32_t round);

}  // namespace ArchiveFuzz

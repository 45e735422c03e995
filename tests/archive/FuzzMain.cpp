// The archive reader's native fuzz target: each seed archive, then the given number of its
// mutations, through the reader (built with AddressSanitizer and UBSan by tools/fuzz-archive.sh,
// which ends at the first report).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ArchiveFuzz.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER ROUNDS-PER-SEED\n", argv[0]);
    return 2;
  }
  const unsigned long rounds = std::strtoul(argv[2], nullptr, 10);
  unsigned long archives = 0, opened = 0, unpacked = 0, refused = 0;
  for (const auto& file : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(file.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string seed = bytes.str();
    for (unsigned long round = 0; round <= rounds; ++round) {
      // Round 0 is the seed itself.
      const std::string archive =
          round == 0 ? seed : ArchiveFuzz::mutate(seed, static_cast<std::uint32_t>(round));
      const ArchiveFuzz::Outcome outcome = ArchiveFuzz::read(archive);
      ++archives;
      opened += outcome.opened;
      unpacked += outcome.unpacked;
      refused += outcome.refused;
      if (outcome.wrongLength) {
        std::fprintf(stderr, "%s, round %lu: an entry unpacked with the wrong length\n",
                     file.path().filename().c_str(), round);
        return 1;
      }
    }
  }
  std::printf("%lu archives: %lu opened, %lu entries unpacked, %lu refused; no fault\n", archives,
              opened, unpacked, refused);
  return 0;
}

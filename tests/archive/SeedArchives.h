// The seed archives of tests/archive/seeds, made by the real 7-Zip, as bytes.
#pragma once

#include <string>
#include <vector>

struct SeedArchive {
  const char* name;
  std::string bytes;
};

const std::vector<SeedArchive>& seedArchives();

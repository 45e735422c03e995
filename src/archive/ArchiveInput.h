// Where an archive's bytes come from: the packed book's file, or memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;
  // Reads up to `size` bytes from the current position into `buffer`; `size` becomes what was
  // read, 0 at the end. False when the bytes cannot be read.
  virtual bool read(void* buffer, size_t& size) = 0;
  // Moves to `position` bytes from the start; false when it cannot.
  virtual bool seek(std::uint64_t position) = 0;
  // The archive's length in bytes into `bytes`; false when it cannot be had.
  virtual bool size(std::uint64_t& bytes) = 0;
};

// An archive already in memory: for tests and the fuzz target. `bytes` must outlive it.
class MemoryInput : public ArchiveInput {
 public:
  explicit MemoryInput(std::string_view bytes) : bytes_(bytes) {}
  bool read(void* buffer, size_t& size) override {
    size = position_ < bytes_.size() ? std::min(size, bytes_.size() - position_) : 0;
    if (size > 0) std::memcpy(buffer, bytes_.data() + position_, size);
    position_ += size;
    return true;
  }
  bool seek(std::uint64_t position) override {
    position_ = position > bytes_.size() ? bytes_.size() : static_cast<size_t>(position);
    return true;
  }
  bool size(std::uint64_t& bytes) override {
    bytes = bytes_.size();
    return true;
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

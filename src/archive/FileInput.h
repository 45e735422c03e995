// An archive read from a file, opened for reading only and shared with every other use of it.
#pragma once

#include <memory>
#include <string>

#include "archive/ArchiveInput.h"
#include "win/Handles.h"

class FileInput : public ArchiveInput {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<FileInput> open(const std::wstring& path);

  bool read(void* buffer, size_t& size) override;
  bool seek(std::uint64_t position) override;
  bool size(std::uint64_t& bytes) override;

 private:
  explicit FileInput(UniqueHandle file) : file_(std::move(file)) {}
  UniqueHandle file_;
};

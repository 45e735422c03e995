// An archive read from a file.
#include "archive/FileInput.h"

#include <windows.h>

#include <algorithm>

#include "win/WideFileOps.h"

std::unique_ptr<FileInput> FileInput::open(const std::wstring& path) {
  // The note application may hold its book open, even for writing: the CRCs tell a book that
  // changed while it was read.
  UniqueHandle file =
      ownFileHandle(CreateFileW(longPathForm(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return nullptr;
  return std::unique_ptr<FileInput>(new FileInput(std::move(file)));
}

bool FileInput::read(void* buffer, size_t& size) {
  DWORD read = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(file_.get(), buffer, wanted, &read, nullptr)) return false;
  size = read;
  return true;
}

bool FileInput::seek(std::uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  return position <= static_cast<std::uint64_t>(INT64_MAX) &&
         SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN);
}

bool FileInput::size(std::uint64_t& bytes) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(file_.get(), &length)) return false;
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

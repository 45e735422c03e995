// The copy of the user's own book that an export reads.
#include "export/BookCopy.h"

#include <new>

#include "bookdb/BookReadLock.h"
#include "win/Handles.h"
#include "win/WideFileOps.h"

namespace {

// Maps the copy's result to a book fault; a value no case names counts as an unreadable book.
BookFault faultOf(CopyResult result) {
  switch (result) {
    case CopyResult::Copied:
      return BookFault::None;
    case CopyResult::SourceUnreadable:
      return BookFault::Unreadable;
    case CopyResult::TargetUnwritable:
      return BookFault::WorkingSpace;
    case CopyResult::Stopped:
      return BookFault::Stopped;
  }
  return BookFault::Unreadable;
}

}  // namespace

BookCopy::BookCopy() : path_(folder_.file(L"tmp.db")) {}

BookFault BookCopy::make(const std::wstring& source, std::stop_token stop) {
  // Without the private folder there is nowhere to copy to, so nothing is tried.
  if (!folder_.created()) return BookFault::WorkingSpace;
  try {
    // Held across the main file and its companions, so all of them are copied together under it.
    const BookReadLock oneMoment(source);
    if (const BookFault fault =
            faultOf(copyFileWide(source, path_, true, stop, BookReadLock::kLockBytes));
        fault != BookFault::None)
      return fault;
    // Each companion is copied only if the book has one, beside the copy under the same ending,
    // e.g. tmp.db-wal.
    for (const wchar_t* companion : {L"-wal", L"-journal"}) {
      if (!fileExistsWide(source + companion)) continue;
      if (const BookFault fault =
              faultOf(copyFileWide(source + companion, path_ + companion, true, stop));
          fault != BookFault::None)
        return fault;
    }
  } catch (const std::bad_alloc&) {
    return BookFault::Unreadable;  // no memory left even for the copy's buffer
  }
  return BookFault::None;
}

SevenZipArchive::Unpacking BookCopy::unpack(SevenZipArchive& archive, size_t entry,
                                            std::stop_token stop,
                                            std::atomic<std::uint64_t>& decoded) {
  if (!folder_.created()) return SevenZipArchive::Unpacking::TakeFailed;
  // CREATE_ALWAYS empties any copy left from before.
  UniqueHandle file =
      ownFileHandle(CreateFileW(longPathForm(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return SevenZipArchive::Unpacking::TakeFailed;
  // Stays OutOfMemory when unpack throws bad_alloc before it returns.
  SevenZipArchive::Unpacking result = SevenZipArchive::Unpacking::OutOfMemory;
  try {
    result = archive.unpack(
        entry,
        // Blocks decoded at once by several threads each write at their own place.
        [&](std::uint64_t offset, const std::uint8_t* bytes, size_t size) {
          // The 64-bit offset is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh
          // 1.
          OVERLAPPED at{};
          at.Offset = static_cast<DWORD>(offset);
          at.OffsetHigh = static_cast<DWORD>(offset >> 32);
          DWORD written = 0;
          // A short write counts as a failed one.
          return WriteFile(file.get(), bytes, static_cast<DWORD>(size), &written, &at) &&
                 written == size;
        },
        stop, decoded);
  } catch (const std::bad_alloc&) {
  }
  // A failed close may have lost written bytes, so only a result that was Unpacked becomes
  // TakeFailed.
  if (!CloseHandle(file.release()) && result == SevenZipArchive::Unpacking::Unpacked)
    result = SevenZipArchive::Unpacking::TakeFailed;
  // Any result but Unpacked leaves no partial copy behind.
  if (result != SevenZipArchive::Unpacking::Unpacked) DeleteFileW(longPathForm(path_).c_str());
  return result;
}

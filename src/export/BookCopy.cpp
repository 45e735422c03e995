// The copy of the user's own book that an export reads.
#include "export/BookCopy.h"

#include <new>

#include "bookdb/BookReadLock.h"
#include "win/WideFileOps.h"

namespace {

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
  if (!folder_.created()) return BookFault::WorkingSpace;
  try {
    const BookReadLock oneMoment(source);
    if (const BookFault fault =
            faultOf(copyFileWide(source, path_, true, stop, BookReadLock::kLockBytes));
        fault != BookFault::None)
      return fault;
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

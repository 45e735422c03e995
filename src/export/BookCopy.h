// The copy of the user's own book that an export reads, in a private folder that goes with it:
// the user's book is only ever read. A packed book's database is unpacked there.
#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

#include "archive/SevenZipArchive.h"
#include "bookdb/BookFault.h"
#include "win/TemporaryFolder.h"

class BookCopy {
 public:
  // Makes the private folder; the copy is made by make().
  BookCopy();
  // The folder goes with everything in it.
  ~BookCopy() = default;
  BookCopy(const BookCopy&) = delete;
  BookCopy& operator=(const BookCopy&) = delete;

  // Copies the book at `source`, with the journal or write-ahead log that may hold its latest
  // changes, as of one moment where that can be had. None when the whole book was copied,
  // otherwise what kept it from being copied; a stop ends it with Stopped, nothing left behind.
  BookFault make(const std::wstring& source, std::stop_token stop);
  // Unpacks the book database `entry` of `archive` into the copy, counting the bytes decoded in
  // `decoded`; a copy not unpacked whole is removed. TakeFailed: the copy could not be written.
  SevenZipArchive::Unpacking unpack(SevenZipArchive& archive, size_t entry, std::stop_token stop,
                                    std::atomic<std::uint64_t>& decoded);
  const std::wstring& path() const { return path_; }

 private:
  TemporaryFolder folder_;
  std::wstring path_;
};

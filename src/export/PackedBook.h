// The book in a packed book file (.pwb, a 7z archive): which entry holds its database, and
// whether this program reads it itself or leaves it to the installed 7-Zip.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/SevenZipArchive.h"

// A packed book's archive, open, and the entry that holds its database.
struct PackedBook {
  std::unique_ptr<SevenZipArchive> archive;
  size_t entry = 0;
};

enum class PackedBookRoute {
  InProgram,   // the program unpacks the book itself
  SevenZip,    // another format, or a method the program lacks: 7-Zip must unpack it
  Encrypted,   // entries or entry list encrypted: nothing can unpack it without the password
  Unreadable,  // damaged, cut short, or without a book database
};

struct FoundPackedBook {
  PackedBookRoute route = PackedBookRoute::Unreadable;
  PackedBook book;  // with InProgram
};

// Opens the archive at `archivePath` and finds its book; reads only the entry list.
FoundPackedBook findPackedBook(const std::wstring& archivePath);

// The entry that holds the book among `entries` of the archive at `archivePath`: the one named
// after the archive with ".db", at the least depth (the note application packs it so), else
// the archive's only file ending in ".db", at any depth (a copy of a book that the user renamed
// still holds the old name). File names compare as Windows compares them, without case.
std::optional<size_t> bookEntry(const std::vector<SevenZipArchive::Entry>& entries,
                                std::wstring_view archivePath);

// The hidden record an export leaves in its folder: which book it was, and every file and
// directory it made there, with what tells whether the user changed a file since. The next
// export of the same book into that folder updates what it lists, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/WideFileOps.h"

inline constexpr std::wstring_view kExportRecordName = L".vellumix-export";

// XXH3's 128-bit hash of a file's bytes.
struct ContentHash {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const ContentHash&) const = default;
};
ContentHash hashOf(std::string_view bytes);
// The hash of the file at `path`; no value when it cannot be read whole.
std::optional<ContentHash> hashOfFile(std::wstring_view path);

struct RecordedFile {
  std::wstring path;  // from the export folder, "\" between names
  FileStamp stamp;
  ContentHash hash;
};

struct ExportRecord {
  std::vector<std::string> folderIds;  // the book's folders (their ids, never their text)
  std::vector<RecordedFile> files;     // articles, and toc.html
  std::vector<std::wstring> directories;  // those the export made, from the export folder
};

// The record in `exportFolder`; no value when there is none, or it cannot be read or is not one
// this version of the program wrote.
std::optional<ExportRecord> readExportRecord(const std::wstring& exportFolder);
// Writes `record` beside the old one and renames it over it: a crash leaves one or the other.
bool writeExportRecord(const std::wstring& exportFolder, const ExportRecord& record);
// Whether the record is of the book whose folders have `folderIds`: they share a folder.
bool isRecordOf(const ExportRecord& record, const std::vector<std::string>& folderIds);

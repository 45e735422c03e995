// The hidden record an export leaves in its folder: which book it was, and every file and
// directory it made there, with what tells whether the user changed a file since. The next
// export of the same book into that folder updates what it lists, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/Handles.h"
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
// Writes the record beside the old one and renames it over it: a crash leaves one or the other.
// Room for it can be set aside before the export writes its files, so that a disk the export
// fills still takes the record of what is on it.
class ExportRecordWriter {
 public:
  explicit ExportRecordWriter(std::wstring exportFolder) : folder_(std::move(exportFolder)) {}
  ~ExportRecordWriter();
  ExportRecordWriter(const ExportRecordWriter&) = delete;
  ExportRecordWriter& operator=(const ExportRecordWriter&) = delete;

  // Sets `bytes` aside on the disk for the record (a hidden file beside it, written through).
  void reserve(std::uint64_t bytes);
  bool write(const ExportRecord& record);

 private:
  const std::wstring folder_;
  std::wstring reservedPath_;
  UniqueHandle reserved_;
};
// Whether the record is of the book whose folders have `folderIds`: they share a folder.
bool isRecordOf(const ExportRecord& record, const std::vector<std::string>& folderIds);

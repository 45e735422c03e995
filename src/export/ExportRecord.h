// The hidden record an export leaves in its folder: which book it was, and every file and
// directory it made there, with what tells whether the user changed a file since. The next
// export of the same book into that folder updates what it lists, and nothing else.
#pragma once

#include <windows.h>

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

// `path` (a full path in `exportFolder`) as the record names it: from the export folder.
std::wstring pathInExportFolder(std::wstring_view exportFolder, std::wstring_view path);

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
// Writes the record as the export goes, beside the old one: each file's line as soon as the
// file is final, so that a large export holds no list of its files; at the end the rest, and the
// new record is renamed over the old one. A crash leaves one or the other. Room for it can be set
// aside before the export writes its files, so that a disk the export fills still takes the
// record of what is on it. Safe to use from several threads.
class ExportRecordWriter {
 public:
  explicit ExportRecordWriter(std::wstring exportFolder) : folder_(std::move(exportFolder)) {}
  ~ExportRecordWriter();
  ExportRecordWriter(const ExportRecordWriter&) = delete;
  ExportRecordWriter& operator=(const ExportRecordWriter&) = delete;

  // Sets `bytes` aside on the disk for the record (a hidden file beside it). Before any line.
  void reserve(std::uint64_t bytes);
  // A file at `path`, a full path in the export folder.
  void addFile(std::wstring_view path, const FileStamp& stamp, const ContentHash& hash);
  // A file the earlier record listed, its path from the export folder.
  void addFile(const RecordedFile& file);
  // Writes the book's folders and the directories, and puts the record in place: false when
  // any of it could not be written (the old record then stays).
  bool finish(const std::vector<std::string>& folderIds,
              const std::vector<std::wstring>& directories);

 private:
  // With lock_ held.
  void addLine(std::string_view fields, std::wstring_view relativePath);
  bool open();
  void flush();

  const std::wstring folder_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::wstring newPath_;
  UniqueHandle file_;
  bool failed_ = false;
  std::string pending_;  // lines not written yet
};
// Whether the record is of the book whose folders have `folderIds`: they share a folder.
bool isRecordOf(const ExportRecord& record, const std::vector<std::string>& folderIds);

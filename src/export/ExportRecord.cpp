// The hidden record an export leaves in its folder.
#include "export/ExportRecord.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_set>

#include "win/Handles.h"
#include "win/SlimLock.h"
#include "win/TextConversion.h"
#include "xxhash.h"

namespace {

// Lines of tab-separated fields, UTF-8. Names never hold a tab or a line break (the export's
// name rule replaces control characters); folder ids may, so they are written in hex.
constexpr std::string_view kFirstLine = "vellumix-export\t1";
// Records larger than this are refused when read, and reserve sets nothing aside for a larger
// request, since such a record could not be read back.
constexpr size_t kLargestRecord = 256 << 20;

// Two lowercase digits per byte, high half first: the byte 0x3A becomes "3a", so a folder id
// holding a tab or a line break stays inside one field.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// Undoes hex: an odd length, or any pair that is not two hex digits (either case), gives no value;
// "3a" gives the byte 0x3A, while "3g" stops after one digit and is refused.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    if (std::from_chars(text.data() + i, text.data() + i + 2, value, 16).ptr != text.data() + i + 2)
      return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// True only when all of `text` reads as one number in `base`, so "12a" in base 10 and an empty
// field are refused.
template <typename Number>
bool parse(std::string_view text, Number& value, int base = 10) {
  return !text.empty() &&
         std::from_chars(text.data(), text.data() + text.size(), value, base).ptr ==
             text.data() + text.size();
}

// Splits at every tab: "a\t\tb" gives "a", "", "b", and a line with no tab gives itself, so the
// result is never empty and parts[0] always exists.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// Every line must end with a line break, the first must be the header exactly, and each later one
// must be a folder, directory or file line with its exact field count; any other line refuses the
// whole record rather than keep part of it.
std::optional<ExportRecord> parseRecord(std::string_view text) {
  ExportRecord record;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::vector<std::string_view> parts = fields(line);
    if (parts[0] == "folder" && parts.size() == 2) {
      std::optional<std::string> id = unhex(parts[1]);
      if (!id) return std::nullopt;
      record.folderIds.push_back(std::move(*id));
    } else if (parts[0] == "directory" && parts.size() == 2 && !parts[1].empty()) {
      record.directories.push_back(utf8ToWide(parts[1]));
    } else if (parts[0] == "file" && parts.size() == 6 && !parts[5].empty()) {
      // The fields come in the order addFile writes them: size and write time in decimal, then the
      // hash's high and low halves in hex, then the path.
      RecordedFile file;
      if (!parse(parts[1], file.stamp.size) || !parse(parts[2], file.stamp.writeTime) ||
          !parse(parts[3], file.hash.high, 16) || !parse(parts[4], file.hash.low, 16))
        return std::nullopt;
      file.path = utf8ToWide(parts[5]);
      record.files.push_back(std::move(file));
    } else {
      return std::nullopt;
    }
  }
  // Text with no line at all, such as an empty file, has no header and is refused.
  if (first) return std::nullopt;
  return record;
}

}  // namespace

// Drops as many units as the folder's path has, without comparing them, then any backslashes:
// folder "D:\out" and path "D:\out\a\b.txt" give "a\b.txt".
std::wstring pathInExportFolder(std::wstring_view exportFolder, std::wstring_view path) {
  std::wstring_view relative = path.substr(std::min(path.size(), exportFolder.size()));
  while (!relative.empty() && relative.front() == L'\\') relative.remove_prefix(1);
  return std::wstring(relative);
}

ContentHash hashOf(std::string_view bytes) {
  // The one-shot hash, equal to what hashOfFile gives for the same bytes read from disk.
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  return {hash.low64, hash.high64};
}

// Shares writing so that a file another program holds open for writing can still be read; reads 1
// MiB at a time into the streaming hash, and any failed read gives no value. An empty file gets
// the hash of no bytes.
std::optional<ContentHash> hashOfFile(std::wstring_view path) {
  const auto file = ownFileHandle(CreateFileW(longPathForm(path).c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) return std::nullopt;
  XXH3_state_t state;
  XXH3_128bits_reset(&state);
  std::string buffer(1 << 20, '\0');
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
      return std::nullopt;
    if (read == 0) break;
    XXH3_128bits_update(&state, buffer.data(), read);
  }
  const XXH128_hash_t hash = XXH3_128bits_digest(&state);
  return ContentHash{hash.low64, hash.high64};
}

// The record is opened sharing only reading and read in one call; a size above kLargestRecord or a
// short read gives no value, and an empty file goes on to parseRecord, which refuses it.
std::optional<ExportRecord> readExportRecord(const std::wstring& exportFolder) {
  const auto file = ownFileHandle(
      CreateFileW(longPathForm(joinPath(exportFolder, kExportRecordName)).c_str(), GENERIC_READ,
                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
      static_cast<std::uint64_t>(size.QuadPart) > kLargestRecord)
    return std::nullopt;
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() &&
      (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
       read != text.size()))
    return std::nullopt;
  return parseRecord(text);
}

namespace {

// Lines are written a piece at a time.
constexpr size_t kWrittenAtOnce = 64 << 10;

// One WriteFile call; writing fewer bytes than asked counts as failure.
bool writeAll(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

// A writer destroyed before finish closed its file leaves the old record in place: the new one is
// closed and deleted.
ExportRecordWriter::~ExportRecordWriter() {
  if (!file_) return;
  file_.reset();
  DeleteFileW(newPath_.c_str());
}

// Opens on first use and after that reports the same result: once failed, it stays failed. The
// leftover .new is deleted first because CREATE_NEW fails on an existing file; sharing nothing
// keeps other openers out. The header waits in pending_ for the first flush.
bool ExportRecordWriter::open() {
  if (file_ || failed_) return !failed_;
  newPath_ = longPathForm(joinPath(folder_, std::wstring(kExportRecordName) + L".new"));
  DeleteFileW(newPath_.c_str());  // one a crash left behind
  file_ = ownFileHandle(CreateFileW(newPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr));
  failed_ = !file_;
  if (!failed_) pending_ = std::string(kFirstLine) + '\n';
  return !failed_;
}

// Writes the zeros, then goes back to the start so that the lines overwrite them; finish's
// SetEndOfFile cuts off any zeros left past the last line. A request of 150 KiB is written as 64,
// 64 and 22 KiB.
void ExportRecordWriter::reserve(std::uint64_t bytes) {
  const ExclusiveLock lock(lock_);
  if (!open() || bytes > kLargestRecord) return;
  // Zeros, not a length: a length alone makes a sparse file on some file systems. Without the
  // room, the record is still written as far as the disk takes it.
  const std::string zeros(kWrittenAtOnce, '\0');
  for (std::uint64_t left = bytes; left > 0;) {
    const size_t size = static_cast<size_t>(std::min<std::uint64_t>(left, zeros.size()));
    if (!writeAll(file_.get(), std::string_view(zeros).substr(0, size))) break;
    left -= size;
  }
  failed_ = !SetFilePointerEx(file_.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
}

// With lock_ held. A failed write latches failed_, and pending_ is emptied either way, so a failed
// record no longer grows in memory.
void ExportRecordWriter::flush() {
  if (!failed_ && !pending_.empty() && (!file_ || !writeAll(file_.get(), pending_)))
    failed_ = true;
  pending_.clear();
}

// `fields` already ends with its tab; the path follows in UTF-8. Lines gather until 64 KiB and go
// to disk together.
void ExportRecordWriter::addLine(std::string_view fields, std::wstring_view relativePath) {
  if (!open()) return;
  (pending_ += fields) += wideToUtf8(relativePath);
  pending_ += '\n';
  if (pending_.size() >= kWrittenAtOnce) flush();
}

void ExportRecordWriter::addFile(const RecordedFile& file) {
  // The fields are built before the lock is taken, so threads hold it only to append; their order
  // matches parseRecord's: size, write time, hash high, hash low.
  std::string fields = "file";
  for (const auto& [value, base] : {std::pair{file.stamp.size, 10}, {file.stamp.writeTime, 10},
                                   {file.hash.high, 16}, {file.hash.low, 16}}) {
    char digits[20];  // enough for any 64-bit number
    fields += '\t';
    fields.append(digits, std::to_chars(std::begin(digits), std::end(digits), value, base).ptr);
  }
  fields += '\t';
  const ExclusiveLock lock(lock_);
  addLine(fields, file.path);
}

void ExportRecordWriter::addFile(std::wstring_view path, const FileStamp& stamp,
                                 const ContentHash& hash) {
  addFile({pathInExportFolder(folder_, path), stamp, hash});
}

// The folder and directory lines come last, then the rest of pending_ is written. SetEndOfFile
// trims reserved zeros past the lines. The handle is closed before the rename; it was opened
// sharing nothing. On any failure the new file is deleted and the old record stays.
bool ExportRecordWriter::finish(const std::vector<std::string>& folderIds,
                                const std::vector<std::wstring>& directories) {
  const ExclusiveLock lock(lock_);
  if (!open()) return false;
  for (const std::string& id : folderIds) ((pending_ += "folder\t") += hex(id)) += '\n';
  for (const std::wstring& directory : directories) addLine("directory\t", directory);
  flush();
  const bool written = !failed_ && SetEndOfFile(file_.get());
  file_.reset();
  if (written && MoveFileExW(newPath_.c_str(),
                             longPathForm(joinPath(folder_, kExportRecordName)).c_str(),
                             MOVEFILE_REPLACE_EXISTING))
    return true;
  DeleteFileW(newPath_.c_str());
  failed_ = true;
  return false;
}

// One shared folder id is enough; an empty `folderIds` matches no record.
bool isRecordOf(const ExportRecord& record, const std::vector<std::string>& folderIds) {
  const std::unordered_set<std::string> recorded(record.folderIds.begin(), record.folderIds.end());
  for (const std::string& id : folderIds)
    if (recorded.contains(id)) return true;
  return false;
}

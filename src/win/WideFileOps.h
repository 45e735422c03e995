// File-system helpers on UTF-16 paths of any length and any characters.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// `path` made absolute from the current folder, with its "." and ".." resolved, at any length;
// unchanged when Windows cannot tell.
std::wstring fullPathOf(const std::wstring& path);

// The form Windows takes for paths beyond MAX_PATH: "/" becomes "\", "D:\x" becomes "\\?\D:\x"
// and "\\server\share\x" becomes "\\?\UNC\server\share\x". Other paths are returned unchanged.
std::wstring longPathForm(std::wstring_view path);

// `directory` + "\" + `name`, with no doubled separator when `directory` already ends in one
// (a drive root such as "D:\").
std::wstring joinPath(std::wstring_view directory, std::wstring_view name);

// Creates every missing directory of `path`, outermost first. True when it is a directory
// afterwards.
bool createDirectoryTree(std::wstring_view path);
enum class DirectoryMade { Made, AlreadyThere, Failed };
// The same, telling whether the directory was there before.
DirectoryMade makeDirectoryTree(std::wstring_view path);
// The names of the files and directories in `directory`; none when it cannot be listed.
std::vector<std::wstring> namesInDirectory(std::wstring_view directory);
// The form under which Windows' file systems compare names, which ignore case: two names that
// give the same key name the same file.
std::wstring fileNameKey(std::wstring_view name);
bool isDirectoryWide(std::wstring_view path);
enum class CopyResult {
  Copied,
  SourceUnreadable,  // the source cannot be opened or read
  TargetUnwritable,  // the target cannot be made or written: the disk may be full
  Stopped,
};
// Bytes of a file that another program may hold locked and that hold nothing worth copying.
struct LockedBytes {
  std::uint64_t offset;
  std::uint32_t length;
};
// Copies the bytes of `source` to `target`, which gets plain attributes. A copy that fails
// part-way, or is stopped through `stop`, is removed; an existing target is replaced only with
// `overwrite`. Where a read is refused by a lock on `zeroWhereLocked`, those bytes are copied as
// zeros.
CopyResult copyFileWide(std::wstring_view source, std::wstring_view target, bool overwrite,
                        std::stop_token stop = {},
                        std::optional<LockedBytes> zeroWhereLocked = std::nullopt);
// True for an existing file or directory of that name.
bool fileExistsWide(std::wstring_view path);
// Deletes a directory with everything in it, depth-first. True when it is gone afterwards.
bool removeDirectoryTree(std::wstring_view path);

// A file's size and last-write time (a FILETIME as one number): what tells whether it changed.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;
  bool operator==(const FileStamp&) const = default;
};
// No value for a directory or a file that is not there or cannot be asked.
std::optional<FileStamp> fileStampOf(std::wstring_view path);
struct ListedEntry {
  std::wstring name;
  bool directory = false;
  FileStamp stamp;  // of a file
};
// What `directory` holds, from one listing; nothing when it cannot be listed.
std::vector<ListedEntry> listDirectory(std::wstring_view directory);

enum class NewFileResult { Written, AlreadyExists, Failed, DiskFull };
// Writes `bytes` to a file that must not exist yet; an existing file or directory of that name
// is left untouched. DiskFull is a failure for want of space. With `stamp`, the file's last-write
// time is set to now as it is closed, and its stamp given there.
NewFileResult writeNewFile(std::wstring_view path, std::string_view bytes,
                           FileStamp* stamp = nullptr);
// Writes `bytes` to a new file beside `path`, then renames it over `path`, whether a file is there
// or not: whoever looks finds the old file whole or the new one, never half of either, and a
// failure leaves the old one. Never AlreadyExists.
NewFileResult replaceFile(std::wstring_view path, std::string_view bytes,
                          FileStamp* stamp = nullptr);
// Moves the file `from` to `to` on the same volume, over a file there with `replace`; its time
// stays. False when it cannot.
bool moveFile(std::wstring_view from, std::wstring_view to, bool replace);

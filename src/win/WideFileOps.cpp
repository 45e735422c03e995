// File-system helpers on UTF-16 paths of any length and any characters.
#include "win/WideFileOps.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "win/Handles.h"

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

std::uint64_t wholeNumber(DWORD high, DWORD low) {
  return static_cast<std::uint64_t>(high) << 32 | low;
}

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Length of the part of a long-form path that names no directory to create: the prefix with
// the drive ("\\?\D:\") or with the server and share ("\\?\UNC\server\share\").
size_t rootLength(std::wstring_view longPath) {
  if (longPath.starts_with(kLongUncPrefix)) {
    size_t end = longPath.find(L'\\', kLongUncPrefix.size());                 // after the server
    if (end != std::wstring_view::npos) end = longPath.find(L'\\', end + 1);  // after the share
    return end == std::wstring_view::npos ? longPath.size() : end + 1;
  }
  if (longPath.starts_with(kLongPrefix)) {
    const size_t drive = longPath.find(L'\\', kLongPrefix.size());
    return drive == std::wstring_view::npos ? longPath.size() : drive + 1;
  }
  return 0;
}

DWORD attributesOf(std::wstring_view path) {
  return GetFileAttributesW(longPathForm(path).c_str());
}

// Marks a file being written to go when its handle closes: nothing half-written is left behind
// under a name that looks complete. The handle must have been opened with DELETE access.
void discardOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO dispose{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
}

}  // namespace

std::wstring fullPathOf(const std::wstring& path) {
  std::wstring full(path.size() + 1, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

std::wstring longPathForm(std::wstring_view path) {
  std::wstring normal(path);
  for (auto& c : normal)
    if (c == L'/') c = L'\\';
  if (normal.starts_with(kLongPrefix)) return normal;
  // The long form takes "." and ".." literally: they are resolved first, as Windows resolves
  // them in any other path.
  if (normal.find(L"\\.") != std::wstring::npos) normal = fullPathOf(normal);

  std::wstring prefix;
  std::wstring_view rest;
  if (normal.size() >= 3 && isDriveLetter(normal[0]) && normal[1] == L':' && normal[2] == L'\\') {
    prefix = kLongPrefix;
    rest = normal;
  } else if (normal.starts_with(L"\\\\")) {
    prefix = kLongUncPrefix;
    rest = std::wstring_view(normal).substr(2);
  } else {
    return normal;
  }
  // The long form takes every "\" literally: a doubled one would name an empty component.
  std::wstring result = prefix;
  result.reserve(prefix.size() + rest.size());
  for (const wchar_t c : rest) {
    if (c == L'\\' && !result.empty() && result.back() == L'\\') continue;
    result += c;
  }
  return result;
}

std::wstring joinPath(std::wstring_view directory, std::wstring_view name) {
  std::wstring path(directory);
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path += name;
}

bool createDirectoryTree(std::wstring_view path) {
  return makeDirectoryTree(path) != DirectoryMade::Failed;
}

DirectoryMade makeDirectoryTree(std::wstring_view path) {
  std::wstring longPath = longPathForm(path);
  const size_t root = rootLength(longPath);
  while (longPath.size() > root && longPath.ends_with(L'\\')) longPath.pop_back();
  const auto existing = [&] {
    return isDirectoryWide(longPath) ? DirectoryMade::AlreadyThere : DirectoryMade::Failed;
  };
  if (longPath.size() <= root) return existing();
  // Usually only the last level is missing: one call then.
  if (CreateDirectoryW(longPath.c_str(), nullptr)) return DirectoryMade::Made;
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return existing();
  for (size_t i = root; i < longPath.size(); ++i) {
    if (longPath[i] == L'\\') CreateDirectoryW(longPath.substr(0, i).c_str(), nullptr);
  }
  if (CreateDirectoryW(longPath.c_str(), nullptr)) return DirectoryMade::Made;
  return existing();
}

std::vector<std::wstring> namesInDirectory(std::wstring_view directory) {
  std::vector<std::wstring> names;
  for (ListedEntry& entry : listDirectory(directory)) names.push_back(std::move(entry.name));
  return names;
}

std::wstring fileNameKey(std::wstring_view name) {
  // The invariant locale's simple upper-casing, not a linguistic one: the file systems'
  // tables map each character alone, as this does.
  std::wstring key(name.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(),
                                   static_cast<int>(name.size()), key.data(),
                                   static_cast<int>(key.size()), nullptr, nullptr, 0);
  if (length <= 0) return std::wstring(name);
  key.resize(static_cast<size_t>(length));
  return key;
}

bool isDirectoryWide(std::wstring_view path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// Reads `size` bytes at `offset`; where a lock refuses the read inside `locked`, those bytes are
// zeros. The bytes read, or nothing when the read fails.
std::optional<DWORD> readAt(HANDLE file, std::uint64_t fileSize, std::uint64_t offset, char* buffer,
                            DWORD size, const std::optional<LockedBytes>& locked) {
  const auto readSpan = [file](std::uint64_t at, char* into, DWORD bytes) -> std::optional<DWORD> {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(at);
    DWORD read = 0;
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ||
        !ReadFile(file, into, bytes, &read, nullptr))
      return std::nullopt;
    return read;
  };
  if (const auto read = readSpan(offset, buffer, size)) return read;
  if (GetLastError() != ERROR_LOCK_VIOLATION || !locked) return std::nullopt;
  const std::uint64_t end = std::min(offset + size, fileSize);
  const std::uint64_t lockStart = std::max(offset, locked->offset);
  const std::uint64_t lockEnd = std::min(end, locked->offset + locked->length);
  if (lockStart >= lockEnd) return std::nullopt;
  const auto before = static_cast<DWORD>(lockStart - offset);
  const auto zeros = static_cast<DWORD>(lockEnd - lockStart);
  const auto after = static_cast<DWORD>(end - lockEnd);
  if (before > 0 && readSpan(offset, buffer, before) != before) return std::nullopt;
  std::fill_n(buffer + before, zeros, '\0');
  if (after > 0 && readSpan(lockEnd, buffer + before + zeros, after) != after) return std::nullopt;
  return before + zeros + after;
}

}  // namespace

CopyResult copyFileWide(std::wstring_view source, std::wstring_view target, bool overwrite,
                        std::stop_token stop, std::optional<LockedBytes> zeroWhereLocked) {
  // Shared for writing too: the program that owns a database may keep it open while it is
  // copied, with its latest changes in a log beside it.
  const auto from =
      ownFileHandle(CreateFileW(longPathForm(source).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!from) return CopyResult::SourceUnreadable;
  const auto to = ownFileHandle(CreateFileW(longPathForm(target).c_str(), GENERIC_WRITE | DELETE, 0,
                                            nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!to) return CopyResult::TargetUnwritable;
  // Pieces that stay in the processor's cache between the read and the write: 4 MB pieces took
  // twice as long as these on a book of 500 MB; smaller ones only add calls.
  constexpr DWORD kPiece = 256 << 10;
  const auto buffer = std::make_unique<char[]>(kPiece);
  LARGE_INTEGER size{};
  GetFileSizeEx(from.get(), &size);
  CopyResult result = CopyResult::Stopped;
  for (std::uint64_t offset = 0; !stop.stop_requested();) {
    const auto piece = readAt(from.get(), static_cast<std::uint64_t>(size.QuadPart), offset,
                              buffer.get(), kPiece, zeroWhereLocked);
    if (!piece) {
      result = CopyResult::SourceUnreadable;
      break;
    }
    const DWORD read = *piece;
    if (read == 0) return CopyResult::Copied;
    offset += read;
    DWORD written = 0;
    if (!WriteFile(to.get(), buffer.get(), read, &written, nullptr) || written != read) {
      result = CopyResult::TargetUnwritable;
      break;
    }
  }
  discardOnClose(to.get());
  return result;
}

bool fileExistsWide(std::wstring_view path) {
  return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool removeDirectoryTree(std::wstring_view path) {
  std::wstring longPath = longPathForm(path);
  while (longPath.size() > rootLength(longPath) && longPath.ends_with(L'\\')) longPath.pop_back();
  WIN32_FIND_DATAW entry;
  const auto find = ownFindHandle(FindFirstFileW((longPath + L"\\*").c_str(), &entry));
  if (find) {
    do {
      const std::wstring_view name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = longPath + L'\\' + entry.cFileName;
      // A junction or link is removed itself, never followed.
      const bool descend = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
      if (descend) {
        removeDirectoryTree(child);
      } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveDirectoryW(child.c_str());
      } else {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
          SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find.get(), &entry));
  }
  RemoveDirectoryW(longPath.c_str());
  return !fileExistsWide(longPath);
}

std::optional<FileStamp> fileStampOf(std::wstring_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(longPathForm(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return FileStamp{wholeNumber(data.nFileSizeHigh, data.nFileSizeLow),
                   wholeNumber(data.ftLastWriteTime.dwHighDateTime,
                               data.ftLastWriteTime.dwLowDateTime)};
}

std::vector<ListedEntry> listDirectory(std::wstring_view directory) {
  std::vector<ListedEntry> files;
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = longPathForm(joinPath(directory, L"*"));
  const auto find =
      ownFindHandle(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
  if (!find) return files;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    files.push_back({entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                     {wholeNumber(entry.nFileSizeHigh, entry.nFileSizeLow),
                      wholeNumber(entry.ftLastWriteTime.dwHighDateTime,
                                  entry.ftLastWriteTime.dwLowDateTime)}});
  } while (FindNextFileW(find.get(), &entry));
  return files;
}

namespace {

// The native form of a full path: "\\?\D:\x" and "D:\x" become "\??\D:\x", "\\server\share"
// becomes "\??\UNC\server\share".
std::wstring nativePath(std::wstring_view path) {
  if (path.starts_with(kLongPrefix)) return L"\\??\\" + std::wstring(path.substr(kLongPrefix.size()));
  if (path.starts_with(L"\\\\")) return L"\\??\\UNC\\" + std::wstring(path.substr(2));
  return L"\\??\\" + std::wstring(path);
}

// Renames the file open as `file` (with DELETE access) to `path`: one request, where a rename by
// path costs several. The name goes to the file system as it is, so in the native form.
bool renameOpenFile(HANDLE file, std::wstring_view path, bool replace) {
  const std::wstring native = nativePath(path);
  std::vector<std::byte> rename(sizeof(FILE_RENAME_INFO) + native.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(rename.data());
  info->ReplaceIfExists = replace;
  info->FileNameLength = static_cast<DWORD>(native.size() * sizeof(wchar_t));
  std::copy(native.begin(), native.end(), info->FileName);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(rename.size()));
}

// Writes `bytes` into the new file `file`, then, with `stamp`, sets its last-write time to now:
// set through the handle, no later update of the file system's changes it.
NewFileResult writeAndStamp(HANDLE file, std::string_view bytes, FileStamp* stamp) {
  const auto failure = [] {
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? NewFileResult::DiskFull
                                                                       : NewFileResult::Failed;
  };
  constexpr size_t kChunk = 1 << 20;
  for (size_t done = 0; done < bytes.size();) {
    const DWORD size = static_cast<DWORD>(std::min(kChunk, bytes.size() - done));
    DWORD written = 0;
    const bool wrote = WriteFile(file, bytes.data() + done, size, &written, nullptr);
    if (!wrote || written != size) {
      // A short write without an error is the disk running out too.
      const NewFileResult result = wrote ? NewFileResult::DiskFull : failure();
      discardOnClose(file);
      return result;
    }
    done += size;
  }
  if (stamp) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (!SetFileTime(file, nullptr, nullptr, &now)) {
      const NewFileResult result = failure();
      discardOnClose(file);
      return result;
    }
    *stamp = {bytes.size(), wholeNumber(now.dwHighDateTime, now.dwLowDateTime)};
  }
  return NewFileResult::Written;
}

}  // namespace

NewFileResult replaceFile(std::wstring_view path, std::string_view bytes, FileStamp* stamp) {
  static std::atomic<unsigned> lastBeside = 0;
  const std::wstring target = longPathForm(path);
  const size_t slash = target.rfind(L'\\');
  for (;;) {
    const std::wstring beside = target.substr(0, slash + 1) + L".vellumix-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++lastBeside) + L".tmp";
    const auto file = ownFileHandle(CreateFileW(beside.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? NewFileResult::DiskFull
                                                                         : NewFileResult::Failed;
    }
    const NewFileResult written = writeAndStamp(file.get(), bytes, stamp);
    if (written != NewFileResult::Written) return written;  // discarded as it closes
    if (renameOpenFile(file.get(), target, true)) return NewFileResult::Written;
    discardOnClose(file.get());
    return NewFileResult::Failed;
  }
}

bool moveFile(std::wstring_view from, std::wstring_view to, bool replace) {
  const auto file = ownFileHandle(CreateFileW(longPathForm(from).c_str(), DELETE | SYNCHRONIZE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  return file && renameOpenFile(file.get(), longPathForm(to), replace);
}

NewFileResult writeNewFile(std::wstring_view path, std::string_view bytes, FileStamp* stamp) {
  const std::wstring longPath = longPathForm(path);
  const auto file = ownFileHandle(CreateFileW(longPath.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const auto failure = [] {
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? NewFileResult::DiskFull
                                                                       : NewFileResult::Failed;
  };
  if (!file) {
    const DWORD error = GetLastError();
    // A directory of that name is refused with "access denied" rather than "exists".
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
        (error == ERROR_ACCESS_DENIED && fileExistsWide(longPath)))
      return NewFileResult::AlreadyExists;
    return failure();
  }
  return writeAndStamp(file.get(), bytes, stamp);
}

// A fresh directory for one test, removed with everything in it when the test ends.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "win/Handles.h"
#include "win/TemporaryFolder.h"
#include "win/TextConversion.h"
#include "win/WideFileOps.h"

// The static counter numbers each TempDir made in this process, so directories never clash within
// it. The process id keeps parallel test processes apart. The second TempDir in process 4242 is
// named vellumix-test-4242-2 under the temporary directory.
TempDir::TempDir(std::wstring_view leaf) {
  static int counter = 0;
  top_ = temporaryDirectory() + L"vellumix-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter);
  // With a leaf, the test's path sits inside top_. createDirectoryTree makes both levels, and
  // removing top_ takes the leaf with it.
  path_ = leaf.empty() ? top_ : top_ + L"\\" + std::wstring(leaf);
  // Clears anything left by an earlier process that had the same id, so the test starts from an
  // empty directory.
  removeDirectoryTree(top_);
  if (!createDirectoryTree(path_)) ADD_FAILURE() << "cannot create the test directory";
}

TempDir::~TempDir() { removeDirectoryTree(top_); }

namespace {

std::wstring environmentVariable(const wchar_t* name) {
  // 32768 characters is the largest an environment value can be. A variable that is unset and one
  // that is empty both read as "".
  wchar_t value[32768] = {};
  return GetEnvironmentVariableW(name, value, 32768) ? value : L"";
}

}  // namespace

// dir_ is declared first, so the directory already exists when TMP and TEMP are pointed at it.
PrivateTempDirectory::PrivateTempDirectory(std::wstring_view leaf)
    : dir_(leaf), savedTmp_(environmentVariable(L"TMP")), savedTemp_(environmentVariable(L"TEMP")) {
  SetEnvironmentVariableW(L"TMP", dir_.path().c_str());
  SetEnvironmentVariableW(L"TEMP", dir_.path().c_str());
}

PrivateTempDirectory::~PrivateTempDirectory() {
  // An empty saved value deletes the variable, so a variable that was unset before ends unset.
  SetEnvironmentVariableW(L"TMP", savedTmp_.empty() ? nullptr : savedTmp_.c_str());
  SetEnvironmentVariableW(L"TEMP", savedTemp_.empty() ? nullptr : savedTemp_.c_str());
}

// Lists one level only, without "." and "..". If the directory cannot be searched, the set is
// empty.
std::set<std::wstring> PrivateTempDirectory::entries() const {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const auto find =
      ownFindHandle(FindFirstFileW(longPathForm(dir_.path() + L"\\*").c_str(), &entry));
  if (!find) return names;
  do {
    if (std::wstring_view(entry.cFileName) != L"." && std::wstring_view(entry.cFileName) != L"..")
      names.insert(entry.cFileName);
  } while (FindNextFileW(find.get(), &entry));
  return names;
}

// Reads in 64 KiB pieces until ReadFile returns zero bytes. Sharing for write lets it read a file
// that another handle still holds open for writing.
std::string readFileBytes(const std::wstring& path) {
  const auto file = ownFileHandle(CreateFileW(longPathForm(path).c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
  if (!file) {
    ADD_FAILURE() << "cannot read " << wideToUtf8(path);
    return {};
  }
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  return bytes;
}

void writeFileBytes(const std::wstring& path, std::string_view bytes) {
  // CREATE_ALWAYS replaces any existing file, so the file ends holding exactly `bytes`.
  const auto file = ownFileHandle(CreateFileW(longPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (!file ||
      !WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    ADD_FAILURE() << "cannot write " << wideToUtf8(path);
}

std::map<std::string, std::string> readTree(const std::wstring& root) {
  std::map<std::string, std::string> tree;
  // walk is held in a std::function so that the lambda can call itself for each subdirectory. Keys
  // grow like "a/" and then "a/b.txt".
  std::function<void(const std::wstring&, const std::string&)> walk =
      [&](const std::wstring& dir, const std::string& relative) {
        WIN32_FIND_DATAW entry;
        const auto find = ownFindHandle(FindFirstFileW(longPathForm(dir + L"\\*").c_str(), &entry));
        if (!find) return;
        do {
          const std::wstring name = entry.cFileName;
          if (name == L"." || name == L"..") continue;
          // The export's own record is looked at by the tests of updates alone.
          if (relative.empty() && name == L".vellumix-export") continue;
          const std::string key = relative + wideToUtf8(name);
          if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // operator[] enters the directory with empty bytes before its contents are walked.
            tree[key + "/"];
            walk(dir + L"\\" + name, key + "/");
          } else {
            tree[key] = readFileBytes(dir + L"\\" + name);
          }
        } while (FindNextFileW(find.get(), &entry));
      };
  walk(root, "");
  return tree;
}

bool smallDiskAtW() {
  ULARGE_INTEGER free{};
  // 64u << 20 is 64 MiB. The check is false when W: does not exist, because the call then fails.
  return GetDiskFreeSpaceExW(L"W:\\", &free, nullptr, nullptr) && free.QuadPart <= (64u << 20);
}

// The real 7-Zip of the test prefix: making archives, and pointing the registry at it.
#include "support/SevenZip.h"

#include <gtest/gtest.h>

#include "export/SevenZipUnpacker.h"
#include "win/Handles.h"

namespace {

// Reads the Path value under Software\7-Zip of `root` in the registry view `view`. It gives no
// value when the key cannot be opened or has no Path, and otherwise gives the text with its stored
// type, so an REG_EXPAND_SZ value comes back unexpanded.
std::optional<SevenZipPathValue> readPath(HKEY root, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, L"Software\\7-Zip", 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
    return std::nullopt;
  const UniqueRegKey key(opened);
  wchar_t buffer[1024] = {};
  // The size stops one wchar_t short of the buffer, so the zeroed last character keeps the text
  // terminated even when the stored value has no terminator of its own.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key.get(), L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                       &size) != ERROR_SUCCESS)
    return std::nullopt;
  return SevenZipPathValue{buffer, type};
}

// Puts back a value as readPath gave it, creating the key when it is missing, or deletes Path when
// there is no value. A key that cannot be opened is a test failure, not an exception.
void writePath(HKEY root, REGSAM view, const std::optional<SevenZipPathValue>& path) {
  HKEY opened = nullptr;
  if (RegCreateKeyExW(root, L"Software\\7-Zip", 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                      &opened, nullptr) != ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open the 7-Zip key";
    return;
  }
  const UniqueRegKey key(opened);
  // The byte count includes the terminator: a 6-character folder is written as 14 bytes.
  if (path)
    RegSetValueExW(key.get(), L"Path", 0, path->type,
                   reinterpret_cast<const BYTE*>(path->folder.c_str()),
                   static_cast<DWORD>((path->folder.size() + 1) * sizeof(wchar_t)));
  else
    RegDeleteValueW(key.get(), L"Path");
}

}  // namespace

// Chosen by the pointer size of the test program itself: 8 bytes gives Program Files, 4 gives
// Program Files (x86).
std::wstring bundledSevenZipFolder() {
  return sizeof(void*) == 8 ? L"C:\\Program Files\\7-Zip" : L"C:\\Program Files (x86)\\7-Zip";
}

DWORD runSevenZip(const std::wstring& arguments, const std::wstring& workingFolder) {
  // 255 is returned unchanged if Run never sets the code, so that case does not read as success.
  unsigned long exitCode = 255;
  if (SevenZipUnpacker::Run(bundledSevenZipFolder() + L"\\7z.exe", arguments, workingFolder, {},
                            exitCode) != SevenZipUnpacker::RunResult::Ended)
    ADD_FAILURE() << "cannot start 7-Zip";
  return exitCode;
}

// All three locations are saved before any test can change them: the user's value, and the
// machine's values in the 64-bit and 32-bit views.
ScopedSevenZipRegistry::ScopedSevenZipRegistry()
    : savedUser_(readPath(HKEY_CURRENT_USER, 0)),
      saved64_(readPath(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY)),
      saved32_(readPath(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY)) {}

ScopedSevenZipRegistry::~ScopedSevenZipRegistry() {
  writePath(HKEY_CURRENT_USER, 0, savedUser_);
  writePath(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, saved64_);
  writePath(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, saved32_);
}

void ScopedSevenZipRegistry::setUserPath(const std::optional<std::wstring>& folder, DWORD type) {
  writePath(HKEY_CURRENT_USER, 0,
            folder ? std::optional<SevenZipPathValue>({*folder, type}) : std::nullopt);
}

// `view` picks the 64-bit or the 32-bit machine key, and the value is always written as REG_SZ.
void ScopedSevenZipRegistry::setMachinePath(REGSAM view,
                                            const std::optional<std::wstring>& folder) {
  writePath(HKEY_LOCAL_MACHINE, view,
            folder ? std::optional<SevenZipPathValue>({*folder, REG_SZ}) : std::nullopt);
}

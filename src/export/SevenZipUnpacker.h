// Unpacking a packed book (.pwb, a 7-Zip archive) with the 7-Zip installed on the machine.
#pragma once

#include <optional>
#include <stop_token>
#include <string>

namespace SevenZipUnpacker {

// 7-Zip's install folder from the registry with "\7z.exe" appended; no value when 7-Zip is not
// installed. The folder is read for the user, then for all users (64-bit view, then 32-bit
// view). The program file itself is not tested.
std::optional<std::wstring> FindProgram();

enum class ExtractResult {
  NotStarted,  // 7-Zip could not be started
  Failed,      // 7-Zip reported a fatal error: damaged or encrypted archive, and the like
  Stopped,     // the export was stopped: 7-Zip was ended where it was
  Extracted,
};

enum class RunResult { NotStarted, Stopped, Ended };

// Runs 7-Zip (`program`) hidden with `arguments` in `workingFolder` (this program's current
// folder when empty), its messages and progress off, and waits until it ends; a stop ends 7-Zip
// at once. With Ended, `exitCode` is 7-Zip's: 0 no error, 1 warnings only, 2 and above fatal.
RunResult Run(const std::wstring& program, const std::wstring& arguments,
              const std::wstring& workingFolder, std::stop_token stop, unsigned long& exitCode);

// Extracts every file of `archive`, without its folders, into `outputFolder`, overwriting, and
// waits until 7-Zip ends; a stop ends 7-Zip at once, and the extraction with it.
ExtractResult Extract(const std::wstring& program, const std::wstring& archive,
                      const std::wstring& outputFolder, std::stop_token stop);

}  // namespace SevenZipUnpacker

// What an earlier export of the same book left in the export folder, as the export that updates
// it sees it: which of its files are still as it wrote them (this export may keep, move, replace
// or recycle those) and which the user has changed since (never touched again).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/ExportRecord.h"

class EarlierExport {
 public:
  // Looks at every file the record lists: one listing per directory, and the bytes of those
  // whose time alone differs.
  EarlierExport(std::wstring exportFolder, ExportRecord record);

  // The earlier export's files in `directory` (a full path), by name key; null for none.
  using Files = std::unordered_map<std::wstring, size_t>;
  const Files* filesIn(const std::wstring& directory) const;
  // Whether that file is as the earlier export wrote it, and not yet used by this one.
  bool isUnchanged(size_t file) const { return states_[file] == State::Unchanged; }
  // The name keys of what `directory` held when this export looked at the earlier one's files,
  // less the files it moved away since: once, so that the directory is not listed twice. No
  // value when it was not listed, or was asked for before.
  std::optional<std::vector<std::wstring>> takeListing(const std::wstring& directory);

  // What becomes of the planned file named `nameKey` (a name's key) in the directory whose
  // earlier files are `directoryFiles` (from filesIn()), with `size` bytes hashing to `hash`.
  enum class Placing {
    Unchanged,  // the earlier export's file there has those bytes: left as it is
    Move,       // an earlier file elsewhere has them: to be moved there
    Replace,    // an earlier file there has other bytes: to be replaced
    New,        // nothing of the earlier export there
  };
  struct Placement {
    Placing placing = Placing::New;
    // Unchanged: the file at the planned name. Move: the file to move there.
    RecordedFile file;
    size_t earlierFile = 0;  // Move: its place in the record, for moveFailed()
    // Move, Replace: the earlier file at the planned name (its place in the record), which has
    // other bytes and is replaced as a whole, for replaced().
    std::optional<size_t> replaces;
  };
  Placement place(const Files* directoryFiles, const std::wstring& nameKey, std::uint64_t size,
                  const ContentHash& hash);
  // The move that place() planned from `earlierFile` did not happen: that file is still where it
  // was, as the earlier export wrote it.
  void moveFailed(size_t earlierFile);
  // The earlier file that place() planned to replace was replaced.
  void replaced(size_t earlierFile);
  // Whether toc.html is unchanged: this export then replaces it.
  bool takeChapterList();

  // The earlier files this export has not used, still unchanged: moved to the Recycle Bin after
  // an export that ran to its end; recorded again after one that did not.
  std::vector<RecordedFile> unused() const;
  // The earlier files this export set out to replace and did not: a replacement that failed left
  // the file as it was.
  std::vector<RecordedFile> notReplaced() const;
  // The recorded files the user changed since, from the export folder.
  std::vector<std::wstring> changedByUser() const;
  const std::vector<std::wstring>& directories() const { return record_.directories; }
  size_t fileCount() const { return record_.files.size(); }

  // The path from the export folder, and the key it is found by.
  std::wstring relativePath(const std::wstring& path) const;

 private:
  enum class State { Unchanged, Changed, Missing, Used, Replacing };
  size_t* entryAt(const std::wstring& relativeKey);

  const std::wstring exportFolder_;
  ExportRecord record_;
  std::vector<State> states_;                        // by file in the record
  std::unordered_map<std::wstring, size_t> byPath_;  // relative path key: file
  std::unordered_map<std::wstring, Files> byDirectory_;  // relative directory key: its files
  // Relative directory key: its name keys, until taken.
  std::unordered_map<std::wstring, std::unordered_set<std::wstring>> listings_;
  std::unordered_multimap<std::uint64_t, size_t> bySize_;
};

// The names each directory of an export holds, or will hold once the writers are done, as the
// file system compares them (ignoring case): the one place where a file's name is decided. The
// walk names every file from it as it plans the file, so that no name depends on which writer is
// faster; a writer that finds its file's name taken by another program meanwhile asks it for
// another. Safe to use from several threads.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "win/WideFileOps.h"

class EarlierExport;

class PlannedNames {
 public:
  PlannedNames() = default;
  // The export updates `earlier`: the unchanged files it wrote are names this export may take.
  void update(EarlierExport& earlier) { earlier_ = &earlier; }
  PlannedNames(const PlannedNames&) = delete;
  PlannedNames& operator=(const PlannedNames&) = delete;

  // `directory` has just been made (it holds nothing) or was found already there (its names are
  // read once, when first needed).
  void directoryMade(const std::wstring& directory, DirectoryMade how);
  // The first suffix n (-1 for none) that makes articleFileName(base, n, extension) a name
  // `directory` does not hold; from now on it holds that name, whose key goes to `key`.
  // Names held by anything but this export and the earlier one are added to `passedOver`.
  int claimFileName(const std::wstring& directory, std::wstring_view base,
                    std::wstring_view extension, std::vector<std::wstring>* passedOver = nullptr,
                    std::wstring* key = nullptr);
  // The name claimed with suffix `taken` turned out to be taken on the disk when its file was
  // written: another program made it meanwhile. Claims the first name the directory does not
  // hold now, as claimFileName does, and returns its suffix.
  int claimAnotherFileName(const std::wstring& directory, std::wstring_view base,
                           std::wstring_view extension, int taken);
  // Whether `name` is a file this export planned in `directory`: it may not be written yet.
  bool plannedFile(const std::wstring& directory, std::wstring_view name);
  // `directory` holds the directory `name` from now on.
  void addDirectory(const std::wstring& directory, std::wstring_view name);
  // The walk is done with `directory` for now: its names are let go, so that they take memory
  // for one directory at a time. If it comes back, they are read again from the disk; in an
  // update, the names this export planned there are kept, so that its own files are not taken
  // for anyone else's.
  void leave(const std::wstring& directory);
  // Whether `directory` was left: before its names are read again, every file planned there
  // must have been written.
  bool wasLeft(const std::wstring& directory) const;

 private:
  enum class Holder {
    Other,    // a directory, or a file not of this export nor an unchanged one of the earlier
    Planned,  // a file this export planned
    Earlier,  // an unchanged file of the earlier export that this export may take
  };
  // By name key.
  using Names = std::unordered_map<std::wstring, Holder>;
  // Takes the first name `isFree` or the earlier export leaves free.
  int claimIn(Names& names, std::wstring_view base, std::wstring_view extension,
              std::vector<std::wstring>* passedOver, std::wstring* key);
  // With lock_ held.
  Names& namesIn(const std::wstring& directory);

  mutable SRWLOCK lock_ = SRWLOCK_INIT;
  std::unordered_map<std::wstring, Names> directories_;  // by the directory's path key
  std::unordered_set<std::wstring> left_;                // path keys
  // In an update, by the path key of a directory left: the name keys this export planned there.
  std::unordered_map<std::wstring, std::vector<std::wstring>> plannedInLeft_;
  EarlierExport* earlier_ = nullptr;
};

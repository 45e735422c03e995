// The names each directory of an export holds or will hold.
#include "export/PlannedNames.h"

#include <optional>
#include <vector>

#include "export/EarlierExport.h"
#include "export/NameRule.h"
#include "win/SlimLock.h"

namespace {

// The collision rule: the plain name, else "_0", "_1", ... whichever is first free.
template <typename IsFree>
int firstFreeSuffix(std::wstring_view base, std::wstring_view extension, IsFree isFree) {
  // Tries suffix -1 (the plain name) first, then 0, 1 and so on: for base "a" and ".txt", with
  // "a.txt" and "a_0.txt" taken, it returns 1.
  for (int suffix = -1;; ++suffix)
    if (isFree(articleFileName(base, suffix, extension))) return suffix;
}

}  // namespace

// A directory this export made starts empty, so its list is cleared without reading the disk, and
// it counts as entered again, no longer left.
void PlannedNames::directoryMade(const std::wstring& directory, DirectoryMade how) {
  if (how != DirectoryMade::Made) return;
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  directories_[key].clear();
  left_.erase(key);
}

// A name not listed yet is claimed as Planned, and one that an unchanged file of the earlier
// export holds is taken over. Planned and Other names are passed over, but only Other ones are
// reported in `passedOver`. `key` gets the stored key of the name claimed.
int PlannedNames::claimIn(Names& names, std::wstring_view base, std::wstring_view extension,
                          std::vector<std::wstring>* passedOver, std::wstring* key) {
  return firstFreeSuffix(base, extension, [&](const std::wstring& name) {
    const auto [held, added] = names.try_emplace(fileNameKey(name), Holder::Planned);
    bool free = added;
    if (held->second == Holder::Earlier) {
      held->second = Holder::Planned;
      free = true;
    }
    if (free && key) *key = held->first;
    if (!free && held->second == Holder::Other && passedOver) passedOver->push_back(name);
    return free;
  });
}

int PlannedNames::claimFileName(const std::wstring& directory, std::wstring_view base,
                                std::wstring_view extension,
                                std::vector<std::wstring>* passedOver, std::wstring* key) {
  const ExclusiveLock lock(lock_);
  return claimIn(namesIn(directory), base, extension, passedOver, key);
}

// The name with suffix `taken` proved to be held by something else, so it is marked Other and no
// later claim takes it; then the next free name is claimed.
int PlannedNames::claimAnotherFileName(const std::wstring& directory, std::wstring_view base,
                                       std::wstring_view extension, int taken) {
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  const auto held = directories_.find(key);
  if (held == directories_.end()) {
    // The walk has left the directory: what it holds is on the disk, or on its way there from
    // the writers, whose names are checked as they write.
    const std::wstring takenName = articleFileName(base, taken, extension);
    return firstFreeSuffix(base, extension, [&](const std::wstring& name) {
      return name != takenName && !fileExistsWide(joinPath(directory, name));
    });
  }
  Names& names = held->second;
  names.insert_or_assign(fileNameKey(articleFileName(base, taken, extension)), Holder::Other);
  return claimIn(names, base, extension, nullptr, nullptr);
}

// Builds the directory's list when it has none. True only for a name this export claimed; Earlier
// and Other names, and names not listed, give false.
bool PlannedNames::plannedFile(const std::wstring& directory, std::wstring_view name) {
  const ExclusiveLock lock(lock_);
  const Names& names = namesIn(directory);
  const auto found = names.find(fileNameKey(name));
  return found != names.end() && found->second == Holder::Planned;
}

// A subdirectory's name is marked Other so that no file claims it.
void PlannedNames::addDirectory(const std::wstring& directory, std::wstring_view name) {
  const ExclusiveLock lock(lock_);
  namesIn(directory).insert_or_assign(fileNameKey(name), Holder::Other);
}

// The directory's list is dropped. With an earlier export, the names claimed in it are kept in
// plannedInLeft_ and restored as Planned if the directory is listed again, so they are not taken
// for the earlier export's unchanged files.
void PlannedNames::leave(const std::wstring& directory) {
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  const auto names = directories_.find(key);
  if (names == directories_.end()) return;
  if (earlier_) {
    std::vector<std::wstring>& planned = plannedInLeft_[key];
    for (auto name = names->second.begin(); name != names->second.end();) {
      if (name->second == Holder::Planned)
        planned.push_back(std::move(names->second.extract(name++).key()));
      else
        ++name;
    }
  }
  directories_.erase(names);
  left_.insert(key);
}

bool PlannedNames::wasLeft(const std::wstring& directory) const {
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  return left_.contains(key);
}

// On first use the directory is listed: from the earlier export's listing when it hands one over,
// else from the disk. Names this export claimed before leaving go in first as Planned, and emplace
// does not replace them. Each other name is Other, or Earlier when the earlier record lists it as
// unchanged, which claimIn may take over. Once listed again, the directory is no longer left.
PlannedNames::Names& PlannedNames::namesIn(const std::wstring& directory) {
  const std::wstring key = fileNameKey(directory);
  const auto [entry, added] = directories_.try_emplace(key);
  if (added) {
    const EarlierExport::Files* earlierFiles = earlier_ ? earlier_->filesIn(directory) : nullptr;
    std::optional<std::vector<std::wstring>> keys;
    if (earlier_) keys = earlier_->takeListing(directory);
    if (!keys) {
      keys.emplace();
      for (const std::wstring& name : namesInDirectory(directory))
        keys->push_back(fileNameKey(name));
    }
    // This export's own files, written since it left the directory.
    if (const auto planned = plannedInLeft_.find(key); planned != plannedInLeft_.end()) {
      for (std::wstring& nameKey : planned->second)
        entry->second.emplace(std::move(nameKey), Holder::Planned);
      plannedInLeft_.erase(planned);
    }
    for (std::wstring& nameKey : *keys) {
      Holder holder = Holder::Other;
      if (earlierFiles) {
        const auto file = earlierFiles->find(nameKey);
        if (file != earlierFiles->end() && earlier_->isUnchanged(file->second))
          holder = Holder::Earlier;
      }
      entry->second.emplace(std::move(nameKey), holder);
    }
    left_.erase(key);
  }
  return entry->second;
}

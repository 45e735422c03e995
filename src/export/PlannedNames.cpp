// The names each directory of an export holds or will hold.
#include "export/PlannedNames.h"

#include "export/NameRule.h"
#include "win/SlimLock.h"

namespace {

// The collision rule: the plain name, else "_0", "_1", ... whichever is first free.
template <typename IsFree>
int firstFreeSuffix(std::wstring_view base, std::wstring_view extension, IsFree isFree) {
  for (int suffix = -1;; ++suffix)
    if (isFree(articleFileName(base, suffix, extension))) return suffix;
}

}  // namespace

void PlannedNames::directoryMade(const std::wstring& directory, DirectoryMade how) {
  if (how != DirectoryMade::Made) return;
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  directories_[key].clear();
  left_.erase(key);
}

int PlannedNames::claimFileName(const std::wstring& directory, std::wstring_view base,
                                std::wstring_view extension) {
  const ExclusiveLock lock(lock_);
  Names& names = namesIn(directory);
  return firstFreeSuffix(base, extension, [&](const std::wstring& name) {
    return names.try_emplace(fileNameKey(name), true).second;
  });
}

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
  names.insert_or_assign(fileNameKey(articleFileName(base, taken, extension)), false);
  return firstFreeSuffix(base, extension, [&](const std::wstring& name) {
    return names.try_emplace(fileNameKey(name), true).second;
  });
}

bool PlannedNames::plannedFile(const std::wstring& directory, std::wstring_view name) {
  const ExclusiveLock lock(lock_);
  const Names& names = namesIn(directory);
  const auto found = names.find(fileNameKey(name));
  return found != names.end() && found->second;
}

void PlannedNames::addDirectory(const std::wstring& directory, std::wstring_view name) {
  const ExclusiveLock lock(lock_);
  namesIn(directory).insert_or_assign(fileNameKey(name), false);
}

void PlannedNames::leave(const std::wstring& directory) {
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  if (directories_.erase(key) > 0) left_.insert(key);
}

bool PlannedNames::wasLeft(const std::wstring& directory) const {
  const std::wstring key = fileNameKey(directory);
  const ExclusiveLock lock(lock_);
  return left_.contains(key);
}

PlannedNames::Names& PlannedNames::namesIn(const std::wstring& directory) {
  const std::wstring key = fileNameKey(directory);
  const auto [entry, added] = directories_.try_emplace(key);
  if (added) {
    for (const auto& name : namesInDirectory(directory))
      entry->second.emplace(fileNameKey(name), false);
    left_.erase(key);
  }
  return entry->second;
}

// The names each directory of an export holds or will hold.
#include "export/PlannedNames.h"

#include "export/NameRule.h"

void PlannedNames::directoryMade(const std::wstring& directory, DirectoryMade how) {
  if (how != DirectoryMade::Made) return;
  const std::wstring key = fileNameKey(directory);
  directories_[key].clear();
  left_.erase(key);
}

int PlannedNames::claimFileName(const std::wstring& directory, std::wstring_view base,
                                std::wstring_view extension) {
  Names& names = namesIn(directory);
  for (int suffix = -1;; ++suffix)
    if (names.try_emplace(fileNameKey(articleFileName(base, suffix, extension)), true).second)
      return suffix;
}

bool PlannedNames::plannedFile(const std::wstring& directory, std::wstring_view name) {
  const Names& names = namesIn(directory);
  const auto found = names.find(fileNameKey(name));
  return found != names.end() && found->second;
}

void PlannedNames::addDirectory(const std::wstring& directory, std::wstring_view name) {
  namesIn(directory).insert_or_assign(fileNameKey(name), false);
}

void PlannedNames::leave(const std::wstring& directory) {
  const std::wstring key = fileNameKey(directory);
  if (directories_.erase(key) > 0) left_.insert(key);
}

bool PlannedNames::wasLeft(const std::wstring& directory) const {
  return left_.contains(fileNameKey(directory));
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

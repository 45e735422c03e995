// What an earlier export of the same book left in the export folder.
#include "export/EarlierExport.h"

#include <unordered_map>

namespace {

// For example, "a\b\c.txt" gives "a\b", and "c.txt" gives an empty string, which stands for the
// export folder itself.
std::wstring directoryOf(const std::wstring& relativePath) {
  const size_t slash = relativePath.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : relativePath.substr(0, slash);
}

std::wstring nameOf(const std::wstring& relativePath) {
  // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
  return relativePath.substr(relativePath.rfind(L'\\') + 1);
}

}  // namespace

EarlierExport::EarlierExport(std::wstring exportFolder, ExportRecord record)
    : exportFolder_(std::move(exportFolder)),
      record_(std::move(record)),
      states_(record_.files.size(), State::Missing) {
  // Each directory of the record is listed once: its files' stamps, and its names for the export.
  std::unordered_map<std::wstring, std::unordered_map<std::wstring, FileStamp>> stamps;
  for (size_t f = 0; f < record_.files.size(); ++f) {
    RecordedFile& file = record_.files[f];
    const std::wstring directory = directoryOf(file.path);
    const std::wstring directoryKey = fileNameKey(directory);
    // Each directory's listing is read only for the first file recorded in it. Stamps keep files
    // only, while listings_ keeps the name keys of files and subdirectories alike.
    auto [listing, added] = stamps.try_emplace(directoryKey);
    if (added) {
      auto& names = listings_[directoryKey];
      for (const ListedEntry& found : listDirectory(joinPath(exportFolder_, directory))) {
        std::wstring key = fileNameKey(found.name);
        if (!found.directory) listing->second.emplace(key, found.stamp);
        names.insert(std::move(key));
      }
    }
    const std::wstring nameKey = fileNameKey(nameOf(file.path));
    const auto found = listing->second.find(nameKey);
    // A recorded file that is no longer there keeps its initial state, Missing, and is left out of
    // every index.
    if (found == listing->second.end()) continue;
    const FileStamp& stamp = found->second;
    State state = State::Changed;
    if (stamp == file.stamp) {
      state = State::Unchanged;
    } else if (stamp.size == file.stamp.size) {
      // Touched, or copied with a new time: the bytes tell.
      if (hashOfFile(joinPath(exportFolder_, file.path)) == file.hash) {
        state = State::Unchanged;
        file.stamp = stamp;
      }
    }
    states_[f] = state;
    // A second entry for the same path key is set back to Missing, so only the first entry of that
    // path is indexed.
    if (!byPath_.try_emplace(fileNameKey(file.path), f).second) {
      states_[f] = State::Missing;  // listed twice: the first stands
      continue;
    }
    byDirectory_[directoryKey].emplace(nameKey, f);
    // Only files still as written become move candidates, found by their size.
    if (state == State::Unchanged) bySize_.emplace(file.stamp.size, f);
  }
}

std::wstring EarlierExport::relativePath(const std::wstring& path) const {
  return pathInExportFolder(exportFolder_, path);
}

size_t* EarlierExport::entryAt(const std::wstring& relativeKey) {
  const auto found = byPath_.find(relativeKey);
  return found == byPath_.end() ? nullptr : &found->second;
}

std::optional<std::vector<std::wstring>> EarlierExport::takeListing(
    const std::wstring& directory) {
  const auto found = listings_.find(fileNameKey(relativePath(directory)));
  if (found == listings_.end()) return std::nullopt;
  std::vector<std::wstring> keys;
  keys.reserve(found->second.size());
  // The keys are extracted node by node and moved out, so nothing is copied. Erasing the entry
  // makes a second call return no value.
  for (auto node = found->second.begin(); node != found->second.end();)
    keys.push_back(std::move(found->second.extract(node++).value()));
  listings_.erase(found);
  return keys;
}

const EarlierExport::Files* EarlierExport::filesIn(const std::wstring& directory) const {
  const auto found = byDirectory_.find(fileNameKey(relativePath(directory)));
  return found == byDirectory_.end() ? nullptr : &found->second;
}

EarlierExport::Placement EarlierExport::place(const Files* directoryFiles,
                                              const std::wstring& nameKey, std::uint64_t size,
                                              const ContentHash& hash) {
  const size_t* here = nullptr;
  if (directoryFiles)
    if (const auto found = directoryFiles->find(nameKey); found != directoryFiles->end())
      here = &found->second;
  // When the earlier file at this name has the planned size and hash, it is left as it is.
  // Otherwise an unchanged earlier file here becomes Replacing, which also keeps it from being
  // picked below as its own move source.
  const bool earlierHere = here && states_[*here] == State::Unchanged;
  if (earlierHere && record_.files[*here].stamp.size == size &&
      record_.files[*here].hash == hash) {
    states_[*here] = State::Used;
    return {Placing::Unchanged, record_.files[*here], 0, std::nullopt};
  }
  // The earlier file here has other bytes: replaced by the one moved here, or by a write.
  Placement placement;
  if (earlierHere) {
    states_[*here] = State::Replacing;
    placement.placing = Placing::Replace;
    placement.replaces = *here;
  }
  const auto [first, last] = bySize_.equal_range(size);
  for (auto candidate = first; candidate != last; ++candidate) {
    const size_t f = candidate->second;
    // Candidates already used, being replaced, changed or missing are skipped, as are those with
    // another hash.
    if (states_[f] != State::Unchanged || record_.files[f].hash != hash) continue;
    // Gone from where it was, for a directory not listed for the export yet.
    const std::wstring& from = record_.files[f].path;
    // The moved file's name leaves its directory's listing if that listing has not been taken yet,
    // so the directory no longer shows it.
    if (const auto listing = listings_.find(fileNameKey(directoryOf(from)));
        listing != listings_.end())
      listing->second.erase(fileNameKey(nameOf(from)));
    states_[f] = State::Used;
    placement.placing = Placing::Move;
    placement.file = record_.files[f];
    placement.earlierFile = f;
    break;
  }
  // When no candidate matched, placing stays Replace if an earlier file was here, or New
  // otherwise.
  return placement;
}

// The file returns to Unchanged and is still in bySize_, so a later place() may move it again. If
// nothing does, unused() lists it.
void EarlierExport::moveFailed(size_t earlierFile) { states_[earlierFile] = State::Unchanged; }

void EarlierExport::replaced(size_t earlierFile) { states_[earlierFile] = State::Used; }

bool EarlierExport::takeChapterList() {
  const size_t* toc = entryAt(fileNameKey(L"toc.html"));
  // The earlier toc.html must be in the record and still as written.
  if (!toc || states_[*toc] != State::Unchanged) return false;
  states_[*toc] = State::Used;
  return true;
}

std::vector<RecordedFile> EarlierExport::unused() const {
  std::vector<RecordedFile> files;
  for (size_t f = 0; f < states_.size(); ++f)
    if (states_[f] == State::Unchanged) files.push_back(record_.files[f]);
  return files;
}

// A file stays Replacing until replaced() marks it Used.
std::vector<RecordedFile> EarlierExport::notReplaced() const {
  std::vector<RecordedFile> files;
  for (size_t f = 0; f < states_.size(); ++f)
    if (states_[f] == State::Replacing) files.push_back(record_.files[f]);
  return files;
}

std::vector<std::wstring> EarlierExport::changedByUser() const {
  std::vector<std::wstring> paths;
  // Missing files are not counted as changed by the user.
  for (size_t f = 0; f < states_.size(); ++f)
    if (states_[f] == State::Changed) paths.push_back(record_.files[f].path);
  return paths;
}

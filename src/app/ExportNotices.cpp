// What the user is told when an export ends.
#include "app/ExportNotices.h"

#include "app/UserTexts.h"
#include "win/TextConversion.h"

namespace {

// A damaged book gives its own line with no name; a name with nothing counted lost stands alone;
// otherwise the format depends on which counts are not zero.
std::wstring failureLine(const ExportFailures::Item& item) {
  if (item.damagedBook) return texts::kDamagedBook;
  const std::wstring name = utf8ToWide(item.utf8Name);
  if (item.lostArticles == 0 && item.lostCategories == 0) return name;
  // 3 articles and 0 categories lost picks kLostArticles, 0 and 2 picks kLostCategories, and both
  // above zero the combined text.
  const wchar_t* format = item.lostCategories == 0 ? texts::kLostArticles
                          : item.lostArticles == 0 ? texts::kLostCategories
                                                   : texts::kLostArticlesAndCategories;
  return texts::format(
      format, {name, std::to_wstring(item.lostArticles), std::to_wstring(item.lostCategories)});
}

// "更新 3 篇，新增 1 篇，未变 980 篇；2 个旧文件已移入回收站。": the counts that are not zero, and
// the unchanged ones always.
std::wstring updateSummary(const ExportChanges& changes) {
  std::wstring text;
  // Zero counts are left out, and the separator only goes between two parts, never first.
  const auto part = [&](int count, const wchar_t* format) {
    if (count == 0) return;
    if (!text.empty()) text += texts::kListSeparator;
    text += texts::format(format, {std::to_wstring(count)});
  };
  // With moved at 0, only the updated and added parts are written before the unchanged count.
  part(changes.replaced, texts::kUpdatedArticles);
  part(changes.added, texts::kAddedArticles);
  part(changes.moved, texts::kMovedArticles);
  if (!text.empty()) text += texts::kListSeparator;
  text += texts::format(texts::kUnchangedArticles, {std::to_wstring(changes.unchanged)});
  // The recycled count follows the unchanged count with no separator between them.
  if (changes.recycled > 0)
    text += texts::format(texts::kRecycledFiles, {std::to_wstring(changes.recycled)});
  return text + texts::kSentenceEnd;
}

}  // namespace

// Every error gets the error icon; only UnsafeId has the guard title instead of the error title.
Notice noticeFor(ExportError why) {
  switch (why) {
    case ExportError::InvalidFile:
      return {texts::kInvalidFile, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::SevenZipMissing:
      return {texts::kSevenZipMissing, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::UnpackFailed:
      return {texts::kUnpackFailed, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::EncryptedBook:
      return {texts::kEncryptedBook, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::FolderMissing:
      return {texts::kFolderMissing, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::UnreadableBook:
      return {texts::kUnreadableBook, texts::kErrorTitle, MB_ICONERROR};
    case ExportError::UnsafeId:
      return {texts::kUnsafeId, texts::kGuardTitle, MB_ICONERROR};
    case ExportError::NoWorkingSpace:
      return {texts::kNoWorkingSpace, texts::kErrorTitle, MB_ICONERROR};
  }
  // A value outside the listed errors gives an empty notice: no text, no title and flags 0.
  return {};
}

Notice noticeFor(const ExportFailures& failures, const ExportChanges& changes) {
  std::wstring text;
  if (failures.count() == 0) {
    // A plain export without failures returns here, so no kept files are listed in this notice.
    if (!changes.update) return {texts::kDone, texts::kInfoTitle, MB_ICONINFORMATION};
    text = texts::kDoneUpdating + updateSummary(changes);
  } else {
    // The count of failures, one line per listed item, then a closing line when more failed than
    // are listed.
    text = texts::kDoneWithFailures + std::to_wstring(failures.count()) + texts::kFailuresSuffix;
    for (const auto& item : failures.listed()) text += L"\r\n" + failureLine(item);
    if (failures.moreThanListed()) text += std::wstring(L"\r\n") + texts::kMoreFailures;
    if (changes.update) text += std::wstring(L"\r\n") + texts::kUpdated + updateSummary(changes);
  }
  if (changes.keptCount > 0) {
    text += L"\r\n" + texts::format(texts::kKeptFiles, {std::to_wstring(changes.keptCount)});
    for (const std::wstring& path : changes.kept) text += L"\r\n" + path;
    // keptCount may be larger than the paths carried, e.g. 12 kept with 10 paths; the same
    // more-line as for failures then ends the list.
    if (changes.keptCount > static_cast<int>(changes.kept.size()))
      text += std::wstring(L"\r\n") + texts::kMoreFailures;
  }
  // Only failures decide the title and icon; kept files alone leave the notice informational.
  return failures.count() == 0 ? Notice{text, texts::kInfoTitle, MB_ICONINFORMATION}
                               : Notice{text, texts::kErrorTitle, MB_ICONERROR};
}

Notice noticeForStopped(int written, int total) {
  // A stop before anything was planned gives the plain text; otherwise the written and unwritten
  // counts, so 40 of 100 reads 40 and 60.
  if (written == 0 && total == 0) return {texts::kStopped, texts::kInfoTitle, MB_ICONINFORMATION};
  return {texts::format(texts::kStoppedPartway,
                        {std::to_wstring(written), std::to_wstring(total - written)}),
          texts::kInfoTitle, MB_ICONINFORMATION};
}

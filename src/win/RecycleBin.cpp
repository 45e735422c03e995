// Moving files to the Recycle Bin.
#include "win/RecycleBin.h"

#include <windows.h>
#include <shellapi.h>

void moveToRecycleBin(const std::vector<std::wstring>& paths) {
  // The shell takes a list of names each ending in a null, the list in another; it does not
  // take the "\\?\" form, so a path beyond MAX_PATH stays.
  std::wstring list;
  for (const std::wstring& path : paths) {
    if (path.size() >= MAX_PATH) continue;
    list += path;
    list += L'\0';
  }
  if (list.empty()) return;
  list += L'\0';
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  SHFileOperationW(&operation);
}

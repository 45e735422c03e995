// toc.html: the outline of an export, one UTF-8 document that each export extends.
#include "export/ChapterList.h"

#include "win/TextConversion.h"
#include "win/WideFileOps.h"

namespace {

// Text waits in pending_ until it reaches 64 KiB and is then appended to the open file. When
// replacing, writeLine never flushes, so the whole outline stays in memory until close().
constexpr size_t kFlushBytes = 64 * 1024;

// Valid UTF-8 with the HTML specials as entities; invalid bytes become U+FFFD.
void appendEscaped(std::string& out, std::string_view utf8) {
  // The text goes to UTF-16 and back first, which repairs any invalid UTF-8; escaping comes after,
  // so nothing the repair produces is left unescaped. For example, "a<b&c" becomes "a&lt;b&amp;c".
  for (const char c : wideToUtf8(utf8ToWide(utf8))) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

bool ChapterList::open(const std::wstring& exportFolder, bool replacing) {
  const std::wstring path = longPathForm(joinPath(exportFolder, L"toc.html"));
  failed_ = false;
  // No file is opened here. The charset line, the heading and every later line collect in
  // pending_, and close() hands them to replaceFile as the whole new file.
  if (replacing) {
    replacedPath_ = path;
    alone_ = true;
    pending_ = "<meta charset=\"utf-8\">\n";
    writeLine("<h1>", wideToUtf8(exportFolder), "</h1>\n");
    return true;
  }
  // OPEN_ALWAYS creates toc.html when it is absent and never truncates it. FILE_SHARE_READ still
  // lets others read it while this export appends.
  file_ = ownFileHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file_.get(), &size) ||
      !SetFilePointerEx(file_.get(), LARGE_INTEGER{}, nullptr, FILE_END)) {
    file_.reset();
    return false;
  }
  // Only an empty or newly created file gets the charset line. A file with content is appended to
  // after its end, so this export's heading follows the earlier outlines.
  alone_ = size.QuadPart == 0;
  if (alone_) pending_ += "<meta charset=\"utf-8\">\n";
  writeLine("<h1>", wideToUtf8(exportFolder), "</h1>\n");
  return true;
}

void ChapterList::folderHeading(std::string_view utf8Name) {
  writeLine("<h2>", utf8Name, "</h2>\n");
}

void ChapterList::categoryHeading(std::string_view utf8Title) {
  writeLine("<h3>", utf8Title, "</h3>\n");
}

void ChapterList::articleLine(bool isTxt, std::string_view utf8Title) {
  writeLine(isTxt ? "<p><strong>T</strong> " : "<p><strong>M</strong> ", utf8Title, "</p>\n");
}

void ChapterList::writeLine(std::string_view open, std::string_view utf8Text,
                            std::string_view close) {
  // Before open(), or after it failed, lines are dropped without setting failed_.
  if (!file_ && replacedPath_.empty()) return;
  pending_ += open;
  appendEscaped(pending_, utf8Text);
  pending_ += close;
  if (file_ && pending_.size() >= kFlushBytes) flush();
}

void ChapterList::flush() {
  DWORD written = 0;
  // A short write counts as a failure like a failed call. pending_ is cleared either way, so later
  // lines are still attempted.
  if (!pending_.empty() && (!WriteFile(file_.get(), pending_.data(),
                                       static_cast<DWORD>(pending_.size()), &written, nullptr) ||
                            written != pending_.size()))
    failed_ = true;
  pending_.clear();
}

bool ChapterList::close() {
  if (!replacedPath_.empty()) {
    if (replaceFile(replacedPath_, pending_) != NewFileResult::Written) failed_ = true;
    replacedPath_.clear();
    pending_.clear();
    return !failed_;
  }
  // After a first close(), both file_ and replacedPath_ are empty, so the destructor's close()
  // writes nothing again.
  if (!file_) return !failed_;
  flush();
  file_.reset();
  return !failed_;
}

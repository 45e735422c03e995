// Conversions between UTF-8 and UTF-16, on the Windows code-page functions.
#include "win/TextConversion.h"

#include <windows.h>

std::wstring utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = static_cast<int>(utf8.size());
  // With an explicit length and no buffer, the call returns the UTF-16 units needed, no terminator
  // counted, so the second call fills the string exactly.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  // A failed measure returns zero, which leaves an empty string rather than a partial one.
  std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  return wide;
}

std::string wideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // Measured the same way: the bytes needed first, then one fill of exactly that many; zero again
  // gives an empty string.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

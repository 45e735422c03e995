// Conversions between UTF-8 and UTF-16.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring utf8ToWide(std::string_view utf8);
std::string wideToUtf8(std::wstring_view wide);

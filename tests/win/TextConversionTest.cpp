// Conversions between UTF-8 and UTF-16, on a system whose code page is 936.
#include <gtest/gtest.h>
#include <windows.h>

#include "win/TextConversion.h"

namespace {

TEST(TextConversionTest, SystemCodePageIs936) { EXPECT_EQ(GetACP(), 936u); }

TEST(TextConversionTest, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(utf8ToWide("a\xff"
                       "b"),
            L"a\xfffd"
            L"b");
}

TEST(TextConversionTest, Utf8AndUtf16KeepEveryCharacter) {
  const std::wstring wide = L"표제 😀 第一章\r\n";
  EXPECT_EQ(utf8ToWide(wideToUtf8(wide)), wide);
  EXPECT_EQ(wideToUtf8(L"😀"), "\xf0\x9f\x98\x80");
  EXPECT_EQ(utf8ToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

}  // namespace

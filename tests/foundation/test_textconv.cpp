// Byte forms of the platform's text conversions.
#include <gtest/gtest.h>

#include "hex.h"
#include "platform/textconv.h"

using testing_support::Hex;

TEST(TextConv, EncodesToUtf8AndUtf16Le)
{
    struct Case
    {
        std::wstring text;
        const char* utf8;
        const char* utf16;
    };
    const Case cases[] = {
        {L"abc", "61 62 63", "61 00 62 00 63 00"},
        {L"\u4e2d", "E4 B8 AD", "2D 4E"},
        {std::wstring(1, static_cast<wchar_t>(0x1F600)), "F0 9F 98 80", "3D D8 00 DE"},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), "EF BF BD", "FD FF"},   // lone surrogate
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "EF BF BD", "FD FF"}, // beyond Unicode
        {L"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.utf8, Hex(platform::WideToUtf8(c.text.data(), c.text.size())));
        EXPECT_EQ(c.utf16, Hex(platform::WideToUtf16Le(c.text.data(), c.text.size())));
    }
}

TEST(TextConv, DecodesUtf8AndUtf16Le)
{
    EXPECT_EQ(L"a\u4e2d", platform::Utf8ToWide("a\xE4\xB8\xAD", 4));
    EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(0x1F600)), platform::Utf8ToWide("\xF0\x9F\x98\x80", 4));
    EXPECT_EQ(L"\uFFFDa", platform::Utf8ToWide("\xC3"
                                               "a",
                                               2));                // cut sequence
    EXPECT_EQ(L"\uFFFD", platform::Utf8ToWide("\xC0\xAF", 2));     // overlong
    EXPECT_EQ(L"\uFFFD", platform::Utf8ToWide("\xED\xA0\x80", 3)); // encoded surrogate
    EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(0x1F600)), platform::Utf16LeToWide("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(L"\uFFFDa", platform::Utf16LeToWide("\x00\xDC"
                                                  "a\x00",
                                                  4));
    EXPECT_EQ(L"a", platform::Utf16LeToWide("a\x00\x62", 3)); // odd last byte dropped
}

TEST(TextConv, LocaleConversionSubstitutesWhatItCannotRepresent)
{
    // The tests run with LC_ALL=C.UTF-8: the locale charset is UTF-8.
    const std::wstring text = L"a\u4e2d";
    EXPECT_EQ("a\xE4\xB8\xAD", platform::WideToLocale(text.data(), text.size()));
    EXPECT_EQ(L"a\u4e2d", platform::LocaleToWide("a\xE4\xB8\xAD", 4));
    EXPECT_EQ(L"\uFFFDb", platform::LocaleToWide("\xFF"
                                                 "b",
                                                 2));
    const std::wstring bad(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ("?", platform::WideToLocale(bad.data(), bad.size()));
}

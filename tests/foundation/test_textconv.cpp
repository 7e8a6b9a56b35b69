// Byte forms of the platform's text conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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

// Long texts take the block path: each character must come out as it does alone,
// wherever it sits in a block, also at the edges of the narrowing (0x7FFF/0x8000,
// 0xD7FF/0xD800) and for values that are no character at all.
TEST(TextConv, Utf16LeOfLongTextsMatchesCharacterByCharacter)
{
    const wchar_t odd[] = {0x7F,
                           0x7FFF,
                           0x8000,
                           0xD7FF,
                           0xD800,
                           0xDBFF,
                           0xDFFF,
                           0xE000,
                           0xFFFF,
                           0x10000,
                           0x1F600,
                           0x10FFFF,
                           0x110000,
                           static_cast<wchar_t>(-1),
                           static_cast<wchar_t>(0x80000000)};
    for (const wchar_t c : odd) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::wstring text(40, L'a');
            text[at] = c;
            text[39 - at] = static_cast<wchar_t>(0x4E2D);
            std::string expected;
            for (const wchar_t one : text) {
                expected += platform::WideToUtf16Le(&one, 1);
            }
            ASSERT_EQ(Hex(expected), Hex(platform::WideToUtf16Le(text.data(), text.size())))
                << "character " << static_cast<long>(c) << " at " << at;
        }
    }
}

// Values at the edges of UTF-8's forms and of the ASCII blocks, and values that are
// no character: negative, past U+10FFFF, surrogates, and ones whose low bits alone
// would pass for ASCII.
const std::uint32_t kHardValues[] = {0x0,      0x1,        0x7F,       0x80,       0xFF,       0x141,
                                     0x7FF,    0x800,      0xD7FF,     0xD800,     0xDBFF,     0xDC00,
                                     0xDC41,   0xDFFF,     0xE000,     0xFFFD,     0xFFFE,     0xFFFF,
                                     0x10000,  0x10041,    0x1F600,    0x10FFFF,   0x110000,   0x110041,
                                     0x7FFFFF, 0x7FFFFFFF, 0x80000000, 0x80000041, 0xFFFFFF80, 0xFFFFFFFF};

std::wstring WithValueAt(std::uint32_t value, std::size_t at)
{
    std::wstring text(40, L'a');
    text[at] = static_cast<wchar_t>(value);
    text[39 - at] = static_cast<wchar_t>(0x4E2D);
    return text;
}

// The tests' locale is UTF-8: the locale's charset is encoded without the C
// library, and must give exactly the C library's bytes character by character,
// '?' included, wherever a value sits in the blocks.
TEST(TextConv, LocaleUtf8MatchesTheCharacterByCharacterPath)
{
    for (const std::uint32_t value : kHardValues) {
        for (std::size_t at = 0; at < 40; ++at) {
            const std::wstring text = WithValueAt(value, at);
            std::string byCharacter(text.size() * MB_LEN_MAX, '\0');
            byCharacter.resize(platform::EncodeLocaleByCharacter(text.data(), text.size(), &byCharacter[0]));
            ASSERT_EQ(Hex(byCharacter), Hex(platform::WideToLocale(text.data(), text.size())))
                << "value " << std::hex << value << " at " << std::dec << at;
        }
    }
    // What the C library's path gives for what is no character, and for NUL.
    struct Case
    {
        std::uint32_t value;
        const char* hex;
    };
    const Case cases[] = {{0xD800, "3F"},     {0xDFFF, "3F"}, {0x110000, "3F"},         {0xFFFFFFFF, "3F"},
                          {0x80000041, "3F"}, {0x0, "00"},    {0x10FFFF, "F4 8F BF BF"}};
    for (const Case& c : cases) {
        const wchar_t one = static_cast<wchar_t>(c.value);
        EXPECT_EQ(c.hex, Hex(platform::WideToLocale(&one, 1))) << std::hex << c.value;
        std::string text(40, 'x');
        EXPECT_EQ(c.hex, Hex(text.substr(0, platform::EncodeLocaleByCharacter(&one, 1, &text[0]))))
            << std::hex << c.value;
    }
}

TEST(TextConv, Utf8OfLongTextsMatchesCharacterByCharacter)
{
    for (const std::uint32_t value : kHardValues) {
        for (std::size_t at = 0; at < 40; ++at) {
            const std::wstring text = WithValueAt(value, at);
            std::string expected;
            for (const wchar_t one : text) {
                expected += platform::WideToUtf8(&one, 1);
            }
            ASSERT_EQ(Hex(expected), Hex(platform::WideToUtf8(text.data(), text.size())))
                << "value " << std::hex << value << " at " << std::dec << at;
        }
    }
}

// Long names take the block path: escaped bytes (U+DC80..U+DCFF) and their
// neighbours come out as they do alone, wherever they sit.
TEST(TextConv, FileNamesOfLongTextsMatchCharacterByCharacter)
{
    std::vector<std::uint32_t> values(std::begin(kHardValues), std::end(kHardValues));
    values.insert(values.end(), {0xDC7F, 0xDC80, 0xDCC3, 0xDCFF, 0xDD00});
    for (const std::uint32_t value : values) {
        for (std::size_t at = 0; at < 40; ++at) {
            const std::wstring text = WithValueAt(value, at);
            std::string expected;
            for (const wchar_t one : text) {
                expected += platform::WideToFileName(&one, 1);
            }
            ASSERT_EQ(Hex(expected), Hex(platform::WideToFileName(text)))
                << "value " << std::hex << value << " at " << std::dec << at;
        }
    }
    EXPECT_EQ("/tmp/folder-with-a-long-name/caf\xE9.txt",
              platform::WideToFileName(L"/tmp/folder-with-a-long-name/caf\xDCE9.txt"));
}

// ASCII is widened byte for byte; any byte above 0x7F, wherever it sits, is refused.
TEST(TextConv, WidensAsciiAndRefusesAnyOtherByte)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text += static_cast<char>(1 + (i * 37) % 127);
        }
        std::wstring out(length, L'?');
        ASSERT_TRUE(platform::WidenAscii(text.data(), length, &out[0])) << length;
        ASSERT_EQ(std::wstring(text.begin(), text.end()), out) << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const char high : {'\x80', '\xFF'}) {
                std::string bad = text;
                bad[at] = high;
                ASSERT_FALSE(platform::WidenAscii(bad.data(), length, &out[0])) << length << " at " << at;
            }
        }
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

TEST(TextConv, FileNamesRoundTripByteForByte)
{
    struct Case
    {
        std::string bytes;
        std::wstring wide;
    };
    const auto w = [](std::initializer_list<unsigned> units) {
        std::wstring s;
        for (unsigned u : units) {
            s.push_back(static_cast<wchar_t>(u));
        }
        return s;
    };
    const Case cases[] = {
        {"/tmp/caf\xC3\xA9", w({'/', 't', 'm', 'p', '/', 'c', 'a', 'f', 0xE9})}, // valid UTF-8 stays
        {"/tmp/caf\xE9", w({'/', 't', 'm', 'p', '/', 'c', 'a', 'f', 0xDCE9})},   // Latin-1 byte
        {"\x80\xFF", w({0xDC80, 0xDCFF})},                                       // stray bytes
        {"\xC3", w({0xDCC3})},                                                   // cut sequence
        {"\xC0\xAF", w({0xDCC0, 0xDCAF})},                                       // overlong
        {"\xED\xA0\x80", w({0xDCED, 0xDCA0, 0xDC80})},                           // encoded surrogate
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80", w({0x4E2D, 0x1F600})},
        {"\xE4\xB8x", w({0xDCE4, 0xDCB8, 'x'})},
        {"", w({})},
    };
    for (const Case& c : cases) {
        const std::wstring wide = platform::FileNameToWide(c.bytes);
        EXPECT_EQ(c.wide, wide) << Hex(c.bytes);
        EXPECT_EQ(Hex(c.bytes), Hex(platform::WideToFileName(wide)));
    }
    // Every single byte and every pair of bytes comes back as it went.
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(Hex(bytes), Hex(platform::WideToFileName(platform::FileNameToWide(bytes))))
                << Hex(bytes);
        }
    }
    // Wide text that is no escape keeps the rules of UTF-8.
    EXPECT_EQ("EF BF BD", Hex(platform::WideToFileName(w({0xD800}))));
    // Text that is not a file name keeps its rule: an escape is a lone surrogate.
    EXPECT_EQ("EF BF BD", Hex(platform::WideToUtf8(w({0xDC80}).data(), 1)));
}

// Base64 of byte buffers and the QString wrappers.
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base_ui/utils/base64.h"
#include "base_ui/utils/commonutils.h"

namespace {

// The position of a character is its six-bit value, so 'A' is 0 and '/' is 63.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Encode(const std::string& bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // A null output with size 0 only asks for the length; the second call must then fill exactly
    // that many characters.
    const std::uint32_t size = Base64Encode(in, static_cast<std::uint32_t>(bytes.size()), nullptr, 0);
    std::string out(size, '\0');
    const std::uint32_t written = Base64Encode(in, static_cast<std::uint32_t>(bytes.size()), &out[0], size);
    EXPECT_EQ(written, size);
    return out;
}

// Decodes from a heap block of exactly the text's length, so a read outside it is caught.
std::uint32_t DecodeExact(const std::string& text, std::string* bytes)
{
    std::unique_ptr<char[]> in(new char[text.size()]);
    std::memcpy(in.get(), text.data(), text.size());
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::uint32_t size = Base64Decode(in.get(), length, nullptr, 0);
    // A refused text leaves *bytes as it was, so callers pass in an empty string.
    if (size == 0) {
        return 0;
    }
    // One guard byte follows the reported size. The decoder is told size, not size + 1, so a
    // changed 0xAA reveals an overrun.
    std::vector<unsigned char> out(size + 1, 0xAA);
    const std::uint32_t written = Base64Decode(in.get(), length, out.data(), size);
    EXPECT_EQ(out[size], 0xAA) << "wrote past the decoded bytes";
    bytes->assign(reinterpret_cast<const char*>(out.data()), written);
    return written;
}

} // namespace

TEST(Base64, CharacterValuesFollowTheAlphabet)
{
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        const auto c = static_cast<unsigned char>(kAlphabet[i]);
        EXPECT_EQ(Base64CharValue(c), i) << kAlphabet[i];
        EXPECT_EQ(Base64ValueChar(static_cast<signed char>(i)), c);
    }
    // '-' and '_' of the URL-safe alphabet are not accepted as digits. The list holds char, and
    // the loop variable turns '\x80' into 128 whether char is signed or not.
    for (unsigned char c : {'=', '-', '_', ' ', '\0', '\x80', '\xFF'}) {
        EXPECT_EQ(Base64CharValue(c), 255) << int(c);
    }
    // Covers both sides of the valid range 0..63: negative values, which must not index a table,
    // and 64, the first one past the end.
    for (signed char v : {static_cast<signed char>(-1), static_cast<signed char>(-128),
                          static_cast<signed char>(64), static_cast<signed char>(127)}) {
        EXPECT_EQ(Base64ValueChar(v), 255) << int(v);
    }
}

TEST(Base64, EncodesRfc4648Vectors)
{
    const struct
    {
        const char* bytes;
        const char* text;
    } cases[] = {{"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"a", "YQ=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Encode(c.bytes), c.text) << c.bytes;
        std::string decoded;
        EXPECT_EQ(DecodeExact(c.text, &decoded), std::strlen(c.bytes)) << c.text;
        EXPECT_EQ(decoded, c.bytes);
    }
    // These 24 bits split into 111110 111111 111110 111111, that is 62, 63, 62, 63, which
    // exercises the last two characters of the alphabet.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    char out[4];
    ASSERT_EQ(Base64Encode(high, 3, out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "+/+/");
}

TEST(Base64, RoundTripsEveryLength)
{
    // The fixed seed yields the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 random(7);
    for (int length = 1; length <= 200; ++length) {
        std::string bytes(static_cast<std::size_t>(length), '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() & 0xFF);
        }
        const std::string text = Encode(bytes);
        // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 =
        // 8.
        EXPECT_EQ(text.size(), static_cast<std::size_t>((length + 2) / 3 * 4));
        std::string decoded;
        EXPECT_EQ(DecodeExact(text, &decoded), static_cast<std::uint32_t>(length));
        EXPECT_EQ(decoded, bytes) << "length " << length;
    }
}

TEST(Base64, EncodeSizeRulesAndErrors)
{
    const unsigned char in[] = {'a', 'b', 'c', 'd'};
    char out[16];
    // The filler shows whether a refused call touched the buffer, and later that nothing follows
    // the eighth character.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64Encode(nullptr, 3, out, 16), 0u);
    EXPECT_EQ(Base64Encode(in, 0, out, 16), 0u);
    EXPECT_EQ(Base64Encode(in, 4, nullptr, 0), 8u); // size query
    EXPECT_EQ(Base64Encode(in, 4, nullptr, 8), 0u); // null output with a size
    EXPECT_EQ(Base64Encode(in, 4, out, 7), 0u);     // output too small
    EXPECT_EQ(std::string(out, 16), std::string(16, '#')) << "a refused call wrote";
    EXPECT_EQ(Base64Encode(in, 4, out, 8), 8u);
    EXPECT_EQ(std::string(out, 9), "YWJjZA==#") << "no terminator";

    // Sizes are computed in 64 bits: a result that does not fit 32 bits is an error,
    // not a wrapped number (nothing is read for a size query).
    EXPECT_EQ(Base64Encode(in, 0xBFFFFFFDu, nullptr, 0), 0xFFFFFFFCu);
    // 0xBFFFFFFD bytes are exactly 1073741823 groups of three, giving 0xFFFFFFFC characters. One
    // byte more starts another group and needs 2^32, which no longer fits.
    EXPECT_EQ(Base64Encode(in, 0xBFFFFFFEu, nullptr, 0), 0u);
    EXPECT_EQ(Base64Encode(in, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST(Base64, DecodeSizeRulesAndErrors)
{
    struct Case
    {
        const char* text;
        std::uint32_t size; // of a size query
    };
    // The size is three bytes per four characters, less one per trailing pad: "YWJjYQ==" gives 6 -
    // 2 = 4.
    const Case cases[] = {
        {"YQ==", 1},     {"YWI=", 2},  {"YWJj", 3},
        {"YWJjYQ==", 4}, {"====", 0},  {"A===", 0}, // more than two pads
        {"YWJ", 0},      {"YWJjY", 0},              // not a multiple of 4
    };
    for (const Case& c : cases) {
        std::string decoded;
        EXPECT_EQ(DecodeExact(c.text, &decoded), c.size) << c.text;
    }

    const char text[] = "YQ==";
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(Base64Decode(nullptr, 4, out, 4), 0u);
    EXPECT_EQ(Base64Decode(text, 0, out, 4), 0u);
    EXPECT_EQ(Base64Decode(text, 4, nullptr, 0), 1u);
    EXPECT_EQ(Base64Decode(text, 4, nullptr, 1), 0u);
    // Four characters without a pad need three bytes, so room for two is refused as a whole
    // instead of being filled partly.
    EXPECT_EQ(Base64Decode("YWJj", 4, out, 2), 0u);
    EXPECT_EQ(out[0], 9) << "a refused call wrote";
    EXPECT_EQ(Base64Decode(text, 4, out, 4), 1u);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 9) << "no terminator";
}

TEST(Base64, CharactersOutsideTheAlphabetDecodeAsValue255)
{
    std::string decoded;
    // Only the low six bits of 255 reach the output, all ones, so four such characters make three
    // 0xFF bytes.
    ASSERT_EQ(DecodeExact("!!!!", &decoded), 3u);
    EXPECT_EQ(decoded, std::string("\xFF\xFF\xFF", 3));
    // A pad that is not at the end is an ordinary character of value 255.
    ASSERT_EQ(DecodeExact("YQ==YWJj", &decoded), 6u);
    // In "YQ==" the second byte joins the low four bits of Q (16), 0000, with 1111 from the first
    // pad: 0x0F. The literal is split because a hex escape takes every hex digit after it and
    // would swallow "abc".
    EXPECT_EQ(decoded, std::string("a\x0F\xFF"
                                   "abc",
                                   6));
}

TEST(Base64, QStringWrappers)
{
    EXPECT_EQ(CommonUtils::StringToBase64("a").size(), 4);
    EXPECT_EQ(CommonUtils::StringToBase64("ab").size(), 4);
    EXPECT_EQ(CommonUtils::StringToBase64("abcd"), QString("YWJjZA=="));
    EXPECT_TRUE(CommonUtils::StringToBase64(std::string()).isEmpty());

    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    const std::string binary("\x00\x01\xFE\xFF\x00z", 6);
    const QString text = CommonUtils::StringToBase64(binary);
    EXPECT_EQ(text, QString("AAH+/wB6"));
    EXPECT_EQ(CommonUtils::ParseBase64(text), binary);

    // Malformed text and empty text both give an empty string, so the result alone does not tell a
    // caller which it was.
    for (const char* bad : {"", "abc", "YWJjZ", "====", "Y==="}) {
        EXPECT_EQ(CommonUtils::ParseBase64(bad), std::string()) << bad;
    }
    EXPECT_EQ(CommonUtils::ParseBase64("Zm9vYmFy"), "foobar");
}

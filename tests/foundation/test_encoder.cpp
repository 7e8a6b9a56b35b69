// The encoders' bytes, counts and byte-order marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "byte_sink.h"
#include "foundation/encoder.h"
#include "foundation/exception.h"
#include "foundation/filestream.h"
#include "hex.h"
#include "probe.h"
#include "support/thrown.h"
#include "temp_dir.h"

using testing_support::ByteSink;
using testing_support::ErrorOf;
using testing_support::Hex;
using testing_support::ProbePath;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::ThrownError;

namespace {

enum class Kind
{
    kMbcs,
    kUtf8,
    kUtf16
};

// The stream stays the caller's and must outlive the encoder: the tests pass the address of a
// local sink.
std::unique_ptr<ZT::IEncoder> Make(Kind kind, ZT::IStream* stream)
{
    switch (kind) {
    case Kind::kMbcs:
        return std::make_unique<ZT::MbcsEncoder>(stream);
    case Kind::kUtf8:
        return std::make_unique<ZT::Utf8Encoder>(stream);
    // Takes kUtf16, and as the default it also gives every path through the function a return
    // value.
    default:
        return std::make_unique<ZT::Utf16Encoder>(stream);
    }
}

const char* Name(Kind kind)
{
    return kind == Kind::kMbcs ? "mbcs" : kind == Kind::kUtf8 ? "utf8" : "utf16";
}

} // namespace

TEST(Encoder, BytesAndCounts)
{
    struct Case
    {
        Kind kind;
        std::wstring text;
        const char* hex;
        // Counts the wchar_t consumed, not the bytes written: U+1F600 is 1 here although UTF-16
        // needs four bytes for it.
        std::size_t count;
    };
    // Worked example for the pair: 0x1F600 - 0x10000 = 0xF600; its upper ten bits 0x3D give D83D,
    // its lower ten bits 0x200 give DE00, and with the low byte first that is 3D D8 00 DE.
    const Case cases[] = {
        {Kind::kUtf16, L"abc", "61 00 62 00 63 00", 3},
        {Kind::kUtf16, L"\r\n", "0D 00 0A 00", 2},
        {Kind::kUtf16, L"\x4E2D", "2D 4E", 1},
        {Kind::kUtf16, L"\U0001F600", "3D D8 00 DE", 1}, // a pair, one wchar_t consumed
        {Kind::kUtf16, L"a\U0001F600b", "61 00 3D D8 00 DE 62 00", 3},
        {Kind::kUtf16, std::wstring(1, static_cast<wchar_t>(0xD800)), "FD FF", 1}, // lone surrogate
        {Kind::kUtf8, L"\x4E2D", "E4 B8 AD", 1},
        {Kind::kUtf8, L"abc", "61 62 63", 3},
        {Kind::kUtf8, L"\U0001F600", "F0 9F 98 80", 1},
        {Kind::kMbcs, L"abc", "61 62 63", 3},                                  // any charset
        {Kind::kMbcs, L"\x4E2D", "E4 B8 AD", 1},                               // the tests' locale is UTF-8
        {Kind::kMbcs, std::wstring(1, static_cast<wchar_t>(0xD800)), "3F", 1}, // not representable
    };
    for (const Case& c : cases) {
        ByteSink sink;
        // A fresh sink and encoder for each row, so that the bytes and the number of writes belong
        // to that row alone.
        const auto encoder = Make(c.kind, &sink);
        EXPECT_EQ(c.count, encoder->Write(c.text.data(), c.text.size())) << Name(c.kind) << " " << c.hex;
        EXPECT_EQ(c.hex, Hex(sink.bytes)) << Name(c.kind);
        EXPECT_EQ(1, sink.writes) << Name(c.kind) << ": bytes go to the stream in one call";
    }
}

// A count of zero is not handled alike: UTF-8 and UTF-16 return 0 and write nothing, while the
// multibyte encoder throws a SystemException with a nonzero number. Callers of the latter have to
// filter out empty text themselves.
TEST(Encoder, CountZero)
{
    for (Kind kind : {Kind::kUtf8, Kind::kUtf16}) {
        ByteSink sink;
        EXPECT_EQ(0u, Make(kind, &sink)->Write(L"abc", 0)) << Name(kind);
        EXPECT_EQ("", sink.bytes) << Name(kind);
    }
    ByteSink sink;
    ZT::MbcsEncoder mbcs(&sink);
    const ThrownError e = ErrorOf<ZT::SystemException>([&] { mbcs.Write(L"abc", 0); });
    EXPECT_EQ(L"MbcsEncoder::WriteString(const char *,std::size_t)#WideCharToMultiByte fails.", e.message);
    EXPECT_NE(0, e.number);
    EXPECT_EQ("", sink.bytes);
}

// The count bounds the input, not the terminator: two of the four characters are encoded.
TEST(Encoder, PartialCountsEncodeOnlyThatMany)
{
    ByteSink sink;
    ZT::Utf16Encoder encoder(&sink);
    EXPECT_EQ(2u, encoder.Write(L"abcd", 2));
    EXPECT_EQ("61 00 62 00", Hex(sink.bytes));
}

TEST(Encoder, NullArguments)
{
    // The null stream is refused while the encoder is being constructed, and the message names the
    // CharEncoder constructor, not Utf8Encoder.
    EXPECT_EQ(L"CharEncoder::CharEncoder(MemoryStream *)#Invalid Parameters.",
              ErrorOf<ZT::Error>([] { ZT::Utf8Encoder encoder(nullptr); }).message);
    struct Case
    {
        Kind kind;
        const wchar_t* message;
    };
    const Case cases[] = {
        {Kind::kMbcs, L"MbcsEncoder::WriteString(const char *,std::size_t)#Invalid Parameters."},
        {Kind::kUtf8, L"Utf8Encoder::Write(ZChar*, const std::size_t)#Invalid Parameters."},
        {Kind::kUtf16, L"Utf16Encoder::Write(ZChar*, const std::size_t)#Invalid Parameters."},
    };
    for (const Case& c : cases) {
        ByteSink sink;
        // The stream is valid and the count is 1, so the null text alone causes the error. The
        // message is compared as text, and for the multibyte encoder it names WriteString rather
        // than Write.
        EXPECT_EQ(c.message, ErrorOf<ZT::Error>([&] { Make(c.kind, &sink)->Write(nullptr, 1); }).message)
            << Name(c.kind);
    }
    ByteSink sink;
    ZT::BomEncoder bom(FILE_ENCODING_UTF8, &sink);
    EXPECT_EQ(L"BomEncoder::Write(const ZChar *, const std::size_t)#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { bom.Write(nullptr, 1); }).message);
    EXPECT_THROW(ZT::BomEncoder(FILE_ENCODING_UTF16LE, nullptr), ZT::Error);
}

TEST(BomEncoder, MarkThenText)
{
    struct Case
    {
        // A plain number, cast to the enumeration below, so that the table can also hold codes for
        // which no encoder is made.
        int code;
        const char* mark;
        const char* afterA; // after Write of "a"
        std::size_t count;
    };
    // Code 0 writes single bytes without a mark, 1 is UTF-8 and 2 is UTF-16 with the low byte
    // first. The hex strings after Write include the mark, because the sink is never emptied in
    // between.
    const Case cases[] = {
        {0, "", "61", 1}, {1, "EF BB BF", "EF BB BF 61", 1}, {2, "FF FE", "FF FE 61 00", 1},
        {3, "", "", 0}, // no encoder: nothing written, nothing reported
        {9, "", "", 0},
    };
    for (const Case& c : cases) {
        ByteSink sink;
        ZT::BomEncoder encoder(static_cast<ENUM_FILE_ENCODING>(c.code), &sink);
        EXPECT_EQ(c.mark, Hex(sink.bytes)) << "code " << c.code; // written by the constructor
        EXPECT_EQ(c.count, encoder.Write(L"a", 1)) << "code " << c.code;
        EXPECT_EQ(c.afterA, Hex(sink.bytes)) << "code " << c.code;
    }
}

TEST(BomEncoder, WritesThroughAFileStream)
{
    TempDir dir;
    const std::string file = dir.file("f");
    {
        // The inner block destroys the encoder first and then the stream it points to, both before
        // the file is read back.
        ZT::FileStream stream(ZT::FilePath((dir.wpath() + L"/f").c_str()), FILE_ACCESS_WRITE);
        ZT::BomEncoder encoder(FILE_ENCODING_UTF16LE, &stream);
        // Two wchar_t become six bytes, 61 00 for the letter and four for the pair; with the two
        // bytes of the mark the file holds eight.
        encoder.Write(L"a\U0001F600", 2);
    }
    EXPECT_EQ("FF FE 61 00 3D D8 00 DE", Hex(ReadBytes(file)));
}

TEST(MbcsEncoder, UnrepresentableCharactersBecomeQuestionMarks)
{
    // A process of its own, so that its locale is ASCII ("C") from the start.
    TempDir dir;
    const std::string file = dir.file("f");
    int status = 0;
    // The values after the file name are code points in hex. E9 and 4E2D have no ASCII form, so
    // each becomes one 3F, and the printed count is still 4 because a replaced character counts as
    // consumed.
    const std::string count = RunProgram(ProbePath(), {"mbcs", file, "61", "E9", "4E2D", "62"}, "C", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("4", count);
    EXPECT_EQ("61 3F 3F 62", Hex(ReadBytes(file)));
}

// A wchar_t holds values no encoding can carry: past U+10FFFF and the surrogates.
// UTF-8 and UTF-16 write U+FFFD, the locale's charset its '?', never glibc's
// 4- to 6-byte forms that are not UTF-8.
TEST(Encoder, ValuesThatAreNoCharacter)
{
    struct Case
    {
        // Unsigned and 32 bits wide, so that the table can hold values above 0x7FFFFFFF; where
        // wchar_t is a signed 32-bit type these turn negative in the cast, and a check against the
        // upper limit alone would let them through.
        std::uint32_t value;
        const char* mbcs;
        const char* utf8;
        const char* utf16;
    };
    // The rows sit on both sides of each limit: D7FF and E000 enclose the surrogates, and 10FFFF
    // is the last character before 110000. In UTF-16 10FFFF becomes DBFF DFFF, the highest pair
    // there is.
    const Case cases[] = {
        {0x110000, "3F", "EF BF BD", "FD FF"},
        {0x7FFFFFFF, "3F", "EF BF BD", "FD FF"},
        {0x80000000, "3F", "EF BF BD", "FD FF"},
        {0xFFFFFFFF, "3F", "EF BF BD", "FD FF"},
        {0xD800, "3F", "EF BF BD", "FD FF"},
        {0xDBFF, "3F", "EF BF BD", "FD FF"},
        {0xDC00, "3F", "EF BF BD", "FD FF"},
        {0xDFFF, "3F", "EF BF BD", "FD FF"},
        // The neighbours are characters and pass as they are.
        {0x10FFFF, "F4 8F BF BF", "F4 8F BF BF", "FF DB FF DF"},
        {0xD7FF, "ED 9F BF", "ED 9F BF", "FF D7"},
        {0xE000, "EE 80 80", "EE 80 80", "00 E0"},
    };
    for (const Case& c : cases) {
        // The letters on either side show that a bad value neither ends the encoding nor swallows
        // its neighbour.
        const std::wstring text = L"a" + std::wstring(1, static_cast<wchar_t>(c.value)) + L"b";
        for (Kind kind : {Kind::kMbcs, Kind::kUtf8, Kind::kUtf16}) {
            const std::string middle = kind == Kind::kMbcs ? c.mbcs : kind == Kind::kUtf8 ? c.utf8 : c.utf16;
            // The letters take two bytes each in UTF-16 and one elsewhere: for D800 the whole is
            // 61 00 FD FF 62 00 in UTF-16 and 61 EF BF BD 62 in UTF-8.
            const std::string expected =
                kind == Kind::kUtf16 ? "61 00 " + middle + " 62 00" : "61 " + middle + " 62";
            ByteSink sink;
            // The count is 3 in every row, since a replaced value is consumed like any other.
            EXPECT_EQ(3u, Make(kind, &sink)->Write(text.data(), text.size())) << Name(kind) << " " << c.value;
            EXPECT_EQ(expected, Hex(sink.bytes)) << Name(kind) << " " << std::hex << c.value;
        }
    }
}

// The log record's exact text for every kind of insertion and for the header's
// file name, in both modes: the line builder must not change one byte of it.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/logstream.h"
#include "log_text.h"
#include "platform/exepath.h"
#include "platform/textconv.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::DecodedFile;
using testing_support::LogLines;
using testing_support::Narrow;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// What the standard wide stream prints with default settings.
template <typename T> std::wstring Streamed(T value)
{
    // A new stream for each value, so no precision or flags carry over. The default is six
    // significant digits.
    std::wostringstream out;
    out << value;
    return out.str();
}

// One case: insert adds its pieces to a record, and expected is the whole line that must come out,
// without its line end.
struct Insertion
{
    // Used only in the failure text, so several cases may share a name, as the pointer cases do.
    const char* name;
    std::function<void(ZT::LogStream&)> insert;
    std::wstring expected;
};

// A number without leading zeros: "5" and "0" match, "05" does not. The parts of the prefix are
// therefore expected unpadded.
const std::string kNumber = "(0|[1-9][0-9]*)";
// The shape of what stands before a record in asynchronous mode, such as "[1-2-3 4:5:6.7][8:9]".
// The values differ from run to run, so only the form is checked. It is there even though
// UseTempLog turned the time stamp off.
const std::string kAsyncPrefix = "\\[" + kNumber + "-" + kNumber + "-" + kNumber + " " + kNumber + ":" +
                                 kNumber + ":" + kNumber + "\\." + kNumber + "\\]\\[" + kNumber + ":" +
                                 kNumber + "\\]";

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const float kNanF = std::numeric_limits<float>::quiet_NaN();
const float kInfF = std::numeric_limits<float>::infinity();

// Builds the table that the first test walks. Line i of the log is compared with case i, so each
// entry must produce exactly one line, and an inserted text must not contain a line break.
std::vector<Insertion> Insertions()
{
    // These addresses are only printed and never followed, so they need not point at anything.
    const void* pointers[] = {reinterpret_cast<const void*>(std::uintptr_t{0x1234}),
                              reinterpret_cast<const void*>(std::uintptr_t{0xDEADBEEFCAFEull}),
                              reinterpret_cast<const void*>(UINTPTR_MAX)};
    // Null texts and a narrow NUL character add nothing, and a narrow string ends at its first
    // NUL. The lone '\xE9' begins a UTF-8 sequence that never continues, so it becomes U+FFFD. The
    // limits given for long assume that it has 64 bits.
    std::vector<Insertion> cases = {
        {"wide text", [](ZT::LogStream& r) { r << L"w\u00e9\u4e2d\U0001F600"; }, L"w\u00e9\u4e2d\U0001F600"},
        {"empty wide text", [](ZT::LogStream& r) { r << L""; }, L""},
        {"null wide text", [](ZT::LogStream& r) { r << static_cast<const wchar_t*>(nullptr); }, L""},
        {"wide string", [](ZT::LogStream& r) { r << std::wstring(L"abc \u4e2d"); }, L"abc \u4e2d"},
        {"narrow text", [](ZT::LogStream& r) { r << "abc"; }, L"abc"},
        {"narrow UTF-8 text", [](ZT::LogStream& r) { r << "\xE4\xB8\xAD\xC3\xA9"; }, L"\u4e2d\u00e9"},
        {"narrow text with a bad byte",
         [](ZT::LogStream& r) {
             // The literal is split because a hex escape takes every hex digit that follows:
             // written in one piece, \xFF would swallow the b. Only the bad byte is replaced, and
             // the b after it must survive.
             r << "a\xFF"
                  "b";
         },
         L"a\uFFFDb"},
        {"long narrow text, not ASCII past 16 bytes",
         [](ZT::LogStream& r) { r << "0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz"; },
         L"0123456789abcdefghij\u00e9klmnopqrstuvwxyz"},
        {"long narrow string with NUL past 16 bytes",
         [](ZT::LogStream& r) { r << std::string("0123456789abcdefghij\0z", 22); }, L"0123456789abcdefghij"},
        {"null narrow text", [](ZT::LogStream& r) { r << static_cast<const char*>(nullptr); }, L""},
        {"narrow string", [](ZT::LogStream& r) { r << std::string("x\xC3\xA9"); }, L"x\u00e9"},
        {"narrow string with NUL", [](ZT::LogStream& r) { r << std::string("x\0y", 3); }, L"x"},
        {"char", [](ZT::LogStream& r) { r << 'a'; }, L"a"},
        {"char NUL", [](ZT::LogStream& r) { r << '\0' << '|'; }, L"|"},
        {"char lead byte", [](ZT::LogStream& r) { r << '\xE9'; }, L"\uFFFD"},
        {"wchar_t", [](ZT::LogStream& r) { r << L'w' << L'\u4e2d'; }, L"w\u4e2d"},
        {"bool", [](ZT::LogStream& r) { r << true << false; }, L"10"},
        {"short",
         [](ZT::LogStream& r) { r << static_cast<short>(SHRT_MIN) << '|' << static_cast<short>(SHRT_MAX); },
         L"-32768|32767"},
        {"int", [](ZT::LogStream& r) { r << INT_MIN << '|' << -1 << '|' << 0 << '|' << INT_MAX; },
         L"-2147483648|-1|0|2147483647"},
        {"long", [](ZT::LogStream& r) { r << LONG_MIN << '|' << LONG_MAX; },
         L"-9223372036854775808|9223372036854775807"},
        {"unsigned int", [](ZT::LogStream& r) { r << 0u << '|' << UINT_MAX; }, L"0|4294967295"},
        {"unsigned long", [](ZT::LogStream& r) { r << ULONG_MAX; }, L"18446744073709551615"},
        {"long long", [](ZT::LogStream& r) { r << LLONG_MIN << '|' << LLONG_MAX; },
         L"-9223372036854775808|9223372036854775807"},
        {"unsigned long long", [](ZT::LogStream& r) { r << ULLONG_MAX; }, L"18446744073709551615"},
        {"float",
         [](ZT::LogStream& r) {
             // Six significant digits apply here too: 123456.7f becomes 123457, and 1e10f needs
             // the exponent form. Negative zero keeps its sign.
             r << 1.5f << '|' << 0.1f << '|' << 1e10f << '|' << -0.0f << '|' << FLT_MAX << '|' << 1e-7f << '|'
               << 123456.7f << '|' << kInfF << '|' << -kInfF << '|' << kNanF;
         },
         L"1.5|0.1|1e+10|-0|3.40282e+38|1e-07|123457|inf|-inf|nan"},
        {"double",
         [](ZT::LogStream& r) {
             // Fixed notation holds for exponents from -4 to 5, so 0.0001 and 123456 stay plain
             // while 1e-5 and 1234567 switch to an exponent. The exponent is taken after rounding:
             // 999999.5 rounds up to 1000000 and prints as 1e+06.
             r << 0.1234567 << '|' << 1e21 << '|' << 123456.0 << '|' << 1234567.0 << '|' << 1e-5 << '|'
               << 0.0001 << '|' << -0.0 << '|' << 100000.0 << '|' << 999999.5 << '|' << 0.5 << '|' << 2.0;
         },
         L"0.123457|1e+21|123456|1.23457e+06|1e-05|0.0001|-0|100000|1e+06|0.5|2"},
        {"double extremes",
         [](ZT::LogStream& r) {
             // 5e-324 is stored as the smallest subnormal, hence 4.94066e-324. The sign of a NaN
             // is printed as well, so kNan and -kNan give different texts.
             r << DBL_MAX << '|' << DBL_MIN << '|' << 5e-324 << '|' << kInf << '|' << -kInf << '|' << kNan
               << '|' << -kNan;
         },
         L"1.79769e+308|2.22507e-308|4.94066e-324|inf|-inf|nan|-nan"},
        {"null pointer", [](ZT::LogStream& r) { r << static_cast<const void*>(nullptr); }, L""},
    };
    for (const void* p : pointers) {
        // The pointer is captured by value because the closure runs long after this loop has
        // ended.
        cases.push_back({"pointer", [p](ZT::LogStream& r) { r << p; }, Streamed(p)});
    }
    // A literal expectation beside the streamed ones pins the form itself: 0x and lower-case
    // digits, without padding.
    cases.push_back({"pointer text",
                     [](ZT::LogStream& r) { r << reinterpret_cast<const void*>(std::uintptr_t{0xAB}); },
                     L"0xab"});
    // Numbers against the standard stream itself, over a spread of values.
    for (double v : {3.14159265, -2.5e-10, 6.02214076e23, 1.0 / 3.0, 99999.95, 1e15, 0.000123456}) {
        cases.push_back({"double like the stream", [v](ZT::LogStream& r) { r << v; }, Streamed(v)});
        // Narrowed once and then used on both sides, so the record and the stream print the same
        // float. The double's own text could differ in the last digits.
        const float f = static_cast<float>(v);
        cases.push_back({"float like the stream", [f](ZT::LogStream& r) { r << f; }, Streamed(f)});
    }
    for (long long v : {-1234567890123LL, 42LL, -7LL}) {
        cases.push_back({"long long like the stream", [v](ZT::LogStream& r) { r << v; }, Streamed(v)});
    }
    return cases;
}

void UseTempLog(const TempDir& dir)
{
    ZT::Log::SetLogName(dir.wpath() + L"/app");
    ZT::Log::SetTimeStamp(false);
}

// The directory part of the executable, as a record sees it.
std::wstring ExecutableFolder()
{
    std::wstring exe;
    platform::GetExecutablePath(&exe);
    // The trailing slash stays, so a relative source path can be appended directly: "/opt/t/prog"
    // gives "/opt/t/".
    return exe.substr(0, exe.rfind(L'/') + 1);
}

} // namespace

TEST(LogStreamTable, EveryInsertionTypeWritesTheStreamsText)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  const std::vector<Insertion> cases = Insertions();
                  for (const Insertion& c : cases) {
                      // A named record this time, since insert needs an lvalue. Its line is
                      // written when it goes out of scope at the end of each pass, so all lines
                      // are in the file before it is read.
                      ZT::LogStream record(nullptr, nullptr, 0, nullptr);
                      c.insert(record.Self());
                  }
                  const std::vector<std::wstring> lines = LogLines(DecodedFile(dir.file("app.out")));
                  // Checked before the loop below, which uses one index for both vectors. A
                  // missing line would also shift every later comparison.
                  if (lines.size() != cases.size()) {
                      return "lines: " + std::to_string(lines.size());
                  }
                  // Mismatches are gathered instead of returning at the first, so one run shows
                  // every insertion that changed.
                  std::string failures;
                  for (std::size_t i = 0; i < cases.size(); ++i) {
                      if (lines[i] != cases[i].expected) {
                          failures += std::string(cases[i].name) + ": got " + Narrow(lines[i]) + " want " +
                                      Narrow(cases[i].expected) + "\n";
                      }
                  }
                  return failures;
              }));
}

// A NUL inserted as a wide character ends the text handed to the writers: the
// line stops there and keeps its line end, in both modes.
TEST(LogStreamTable, AWideNulCutsTheLine)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  // The wide NUL behaves differently from the narrow '\0' in the table above,
                  // which is skipped while the line goes on. Here the "b" is lost.
                  ZT::LogStream(nullptr, nullptr, 0, nullptr).Self() << "a" << L'\0' << "b";
                  ZT::LogStream(nullptr, nullptr, 0, nullptr).Self() << std::wstring(L"c\0d", 3) << "e";
                  // Switched on only after the two direct records, so the file begins with lines
                  // that have no prefix.
                  ZT::LogStream::SetAsync(true);
                  ZT::LogStream(nullptr, nullptr, 0, nullptr).Self() << "f" << L'\0' << "g";
                  // The empty wide text must not end the line. The NUL inside "j\0k" does, so
                  // "hij" is left and both the k and the l are dropped.
                  ZT::LogStream(nullptr, nullptr, 0, nullptr).Self()
                      << "h" << L"" << L'i' << std::wstring(L"j\0k", 3) << L'\0' << "l";
                  ZT::LogStream::FlushAsync();
                  const std::string out = dir.file("app.out");
                  // The direct lines stand bare and the two asynchronous ones carry the prefix.
                  // One more line end closes the file.
                  const std::regex form("a\r\nc\r\n" + kAsyncPrefix + "f\r\n" + kAsyncPrefix + "hij\r\n\r\n");
                  std::string text;
                  // The file is polled even after FlushAsync, since its text may still be
                  // arriving. 4000 tries of 5 ms allow about 20 seconds, and a match ends the wait
                  // early.
                  for (int i = 0; i < 4000 && !std::regex_match(text, form); ++i) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      text = Narrow(DecodedFile(out));
                  }
                  return std::regex_match(text, form) ? "" : "got: " + text;
              }));
}

TEST(LogStreamTable, HeaderFileNameFollowsThePathRules)
{
    const std::wstring folder = ExecutableFolder();
    // The folder's own name, without slashes. It is the header expected for "a/..", which folds
    // back to the executable's folder.
    const std::wstring folderName = [&] {
        const std::wstring trimmed = folder.substr(0, folder.size() - 1);
        return trimmed.substr(trimmed.rfind(L'/') + 1);
    }();
    // Relative paths are joined to the executable's folder: the longest one that
    // still fits 260 characters, and one more.
    const std::size_t room = 260 - folder.size();
    // "/x.cpp" takes 6 characters, so this path has exactly room characters and the joined one
    // exactly 260. With a folder of 40 characters, room is 220 and 214 f's are used. The next path
    // has one letter more and reaches 261.
    const std::string fits = std::string(room - 6, 'f') + "/x.cpp";
    const std::string tooLong = std::string(room - 5, 'g') + "/x.cpp";
    struct Case
    {
        std::string source;
        std::wstring header; // empty: no header at all
    };
    // A source ending in a slash has an empty file name but still gets a header. For absolute
    // paths the same limit falls between 253 and 254 q's: 1 + 253 + 6 is 260. The last entry is
    // far longer as written, yet it folds to "/x.cpp" and so keeps its header.
    const std::vector<Case> cases = {
        {"a/b\\c/deep.cpp", L"[WARN] <deep.cpp> <X::y> <line:3> "},
        {"/abs/dir/x.cpp", L"[WARN] <x.cpp> <X::y> <line:3> "},
        {"x", L"[WARN] <x> <X::y> <line:3> "},
        {"ab/", L"[WARN] <> <X::y> <line:3> "},
        {"a/..", L"[WARN] <" + folderName + L"> <X::y> <line:3> "},
        {"a/./b.cpp", L"[WARN] <b.cpp> <X::y> <line:3> "},
        {"a/b.cpp/.", L"[WARN] <b.cpp> <X::y> <line:3> "},
        {"//x//y.cpp", L"[WARN] <y.cpp> <X::y> <line:3> "},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\z.cpp", L"[WARN] <z.cpp> <X::y> <line:3> "},
        {"/", L"[WARN] <> <X::y> <line:3> "},
        {"\xC3\xA9t\xC3\xA9.cpp", L"[WARN] <\u00e9t\u00e9.cpp> <X::y> <line:3> "},
        {"dir/\xFF.cpp", L"[WARN] <\uFFFD.cpp> <X::y> <line:3> "},
        {fits, L"[WARN] <x.cpp> <X::y> <line:3> "},
        {tooLong, L""},
        {"/" + std::string(300, 'p') + "/x.cpp", L""},
        {"/" + std::string(253, 'q') + "/x.cpp", L"[WARN] <x.cpp> <X::y> <line:3> "},
        {"/" + std::string(254, 'q') + "/x.cpp", L""},
        // The limit applies to the folded result.
        {"/" + std::string(300, 'q') + "/../x.cpp", L"[WARN] <x.cpp> <X::y> <line:3> "},
    };
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  for (const Case& c : cases) {
                      // Each source writes the same "z", and a path over the limit loses only its
                      // header, not its line. The number of lines must therefore still equal the
                      // number of cases.
                      ZT::LogStream(c.source.c_str(), "X::y", 3, L"WARN").Self() << "z";
                  }
                  const std::vector<std::wstring> lines = LogLines(DecodedFile(dir.file("app.out")));
                  if (lines.size() != cases.size()) {
                      return "lines: " + std::to_string(lines.size());
                  }
                  std::string failures;
                  for (std::size_t i = 0; i < cases.size(); ++i) {
                      if (lines[i] != cases[i].header + L"z") {
                          // The source is cut to 40 bytes, because some of them are hundreds of
                          // letters long.
                          failures += cases[i].source.substr(0, 40) + ": got " + Narrow(lines[i]) + "\n";
                      }
                  }
                  return failures;
              }));
}

TEST(LogStreamTable, HeaderWithAnEmptyLevelOrMethod)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  // An empty level or method still counts as given and leaves empty brackets. The
                  // line number is printed with its sign.
                  ZT::LogStream("f.cpp", "", -7, L"").Self() << "z";
                  ZT::LogStream("f.cpp", "M::\xE4\xB8\xAD", INT_MIN, L"ERROR").Self() << "z";
                  // A null level or a null source drops the whole header, just as a null method
                  // does, and the text alone remains.
                  ZT::LogStream("f.cpp", "M", 1, nullptr).Self() << "z";
                  ZT::LogStream(nullptr, "M", 1, L"ERROR").Self() << "z";
                  const std::wstring expected = L"[] <f.cpp> <> <line:-7> z\r\n"
                                                L"[ERROR] <f.cpp> <M::\u4e2d> <line:-2147483648> z\r\n"
                                                L"z\r\nz\r\n";
                  const std::wstring got = DecodedFile(dir.file("app.out"));
                  return got == expected ? "" : "got: " + Narrow(got);
              }));
}

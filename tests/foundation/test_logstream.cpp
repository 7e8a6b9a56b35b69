// The log record: the site rule, the header and the insertions.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/logstream.h"
#include "foundation/zstring.h"
#include "log_text.h"
#include "platform/textconv.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::Narrow;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// The lines written so far, decoded, without time prefixes.
std::string Logged(const TempDir& dir)
{
    // ReadBytes gives the raw file, which holds UTF-16LE, so the bytes go through wide text before
    // Narrow makes the UTF-8 that the tests compare with.
    const std::string bytes = ReadBytes(dir.file("app.out"));
    return Narrow(platform::Utf16LeToWide(bytes.data(), bytes.size()));
}

// Call this first inside the RunInChild lambda: both settings are static and would reach every
// later record of the process. The log name carries no extension, and the records turn up in
// app.out beside it.
void UseTempLog(const TempDir& dir)
{
    ZT::Log::SetLogName(dir.wpath() + L"/app");
    ZT::Log::SetTimeStamp(false);
}

// Nothing resets this counter. The level test compares it with the count for one case alone, which
// holds because each RunInChild lambda starts with it at 0.
int g_evaluations = 0;
// The 7 ends up in the record, so a line such as "E7" proves both that the site wrote and that its
// argument was evaluated.
int Evaluated()
{
    ++g_evaluations;
    return 7;
}

} // namespace

TEST(LogStream, HeaderNamesLevelFileMethodAndLine)
{
    TempDir dir;
    // The lambda reports by its return value: an empty string means success, and other text
    // becomes the failure message that EXPECT_EQ prints.
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  // The + 1 ties this statement to the macro directly below it. A line put between
                  // the two, or a macro call wrapped onto a later line, makes the expected number
                  // wrong.
                  const int line = __LINE__ + 1;
                  ZT_LOG_ERROR("Klass::Method") << "Open " << L"x.xml" << " failed.";
                  const std::string expected =
                      "[ERROR] <test_logstream.cpp> <Klass::Method> <line:" + std::to_string(line) +
                      "> Open x.xml failed.\r\n";
                  return Logged(dir) == expected ? "" : "got: " + Logged(dir);
              }));
}

TEST(LogStream, LevelDecidesWhichSitesWrite)
{
    struct Case
    {
        int level;
        const char* expected;
    };
    // Level 1 lets errors through, 2 adds warnings and 3 adds traces. A level above 3 acts like 3,
    // and a negative one like 0.
    const Case cases[] = {
        {0, ""}, {1, "E"}, {2, "EW"}, {3, "EWT"}, {5, "EWT"}, {-1, ""},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, because the silent levels are checked by app.out not being
        // there at all.
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      UseTempLog(dir);
                      ZT::LogStream::SetLevel(c.level);
                      ZT_LOG_ERROR("A::b") << "E" << Evaluated();
                      ZT_LOG_WARN("A::b") << "W" << Evaluated();
                      ZT_LOG_TRACE("A::b") << "T" << Evaluated();
                      std::string words;
                      const std::string text = Logged(dir);
                      // The letters are tried in the fixed order E, W, T, so words can be compared
                      // directly with expected. Level 2, for instance, finds "E7" and "W7" and
                      // yields "EW".
                      for (char w : std::string("EWT")) {
                          if (text.find(std::string(1, w) + "7\r\n") != std::string::npos) {
                              words.push_back(w);
                          }
                      }
                      if (words != c.expected) {
                          return "level " + std::to_string(c.level) + " wrote " + words;
                      }
                      // One evaluation is due for each expected letter: "EW" means two calls. A
                      // macro that built the pieces and then threw them away would write the right
                      // text and still fail here.
                      if (g_evaluations != static_cast<int>(std::strlen(c.expected))) {
                          return "silenced pieces were evaluated";
                      }
                      if (c.expected[0] == '\0' && PathExists(dir.file("app.out"))) {
                          return "a silenced level touched the log";
                      }
                      return "";
                  }))
            << "level " << c.level;
    }
}

TEST(LogStream, NullMethodGivesNoHeader)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  // Self() turns the temporary record into an lvalue that the insertions can work
                  // on. The line is written when the temporary dies at the end of the statement,
                  // so the log can be read right after it.
                  ZT::LogStream(__FILE__, nullptr, 1, L"ERROR").Self() << "bare";
                  return Logged(dir) == "bare\r\n" ? "" : "got: " + Logged(dir);
              }));
}

TEST(LogStream, SourcePathShowsOnlyItsLastComponent)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  // The folders before the last separator must vanish, whichever kind of slash
                  // joins them.
                  ZT::LogStream("a/b\\c/deep.cpp", "X::y", 3, L"WARN").Self() << "z";
                  return Logged(dir) == "[WARN] <deep.cpp> <X::y> <line:3> z\r\n" ? ""
                                                                                  : "got: " + Logged(dir);
              }));
}

TEST(LogStream, Insertions)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  const char* nullText = nullptr;
                  const wchar_t* nullWide = nullptr;
                  const void* nullPointer = nullptr;
                  // A null method means no header, so the line holds the insertions alone.
                  ZT::LogStream(nullptr, nullptr, 0, nullptr).Self()
                      << true << "|" << false << "|" << nullText << nullWide << nullPointer << "|"
                      << std::string("a\0b", 3) << "|" << -5 << "|" << 42u << "|"
                      << static_cast<long long>(-9000000000LL) << "|" << 1.5 << "|" << 0.1234567 << "|"
                      << static_cast<short>(-3) << "|" << L'w' << "|" << std::wstring(L"\u4e2d");
                  // The three nulls add nothing, which leaves "||". The narrow string stops at its
                  // NUL and gives "a", the double is rounded to six significant digits, the short
                  // prints as a number, and the last three bytes are U+4E2D in UTF-8.
                  const std::string expected = "1|0||a|-5|42|-9000000000|1.5|0.123457|-3|w|\xE4\xB8\xAD\r\n";
                  return Logged(dir) == expected ? "" : "got: " + Logged(dir);
              }));
}

TEST(ZtString, MbcsConversions)
{
    EXPECT_EQ(L"abc", ZT::String::MbcsToWString("abc"));
    EXPECT_EQ(L"\u4e2d", ZT::String::MbcsToWString("\xE4\xB8\xAD")); // the tests run in a UTF-8 locale
    EXPECT_EQ(L"a", ZT::String::MbcsToWStringNoThrow(std::string("a\0b", 3)));
    wchar_t buffer[8] = {};
    // With no buffer the call only measures: three characters plus the terminator give 4, the same
    // count a successful conversion returns.
    EXPECT_EQ(4, ZT::String::MbcsToWChar("abc", nullptr, 0));
    EXPECT_EQ(4, ZT::String::MbcsToWChar("abc", buffer, 8));
    EXPECT_STREQ(L"abc", buffer);
    // Two places cannot hold "abc" and its terminator. That is reported as 0, whereas a null
    // source throws.
    EXPECT_EQ(0, ZT::String::MbcsToWChar("abc", buffer, 2));
    EXPECT_THROW(ZT::String::MbcsToWChar(nullptr, buffer, 8), ZT::Error);
}

// A header is built once per call site: a site whose text (path, method or
// level) changes at the same address, a site that differs only in its line
// (lines 6 and 14 share a slot) or level, more sites than are kept, and a
// one-letter path that follows the current folder each still get their own header.
TEST(LogStream, HeadersFollowTheTextOfEachSite)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  std::string expected;
                  // These are writable arrays so that new text can appear at an unchanged address.
                  // The replacements have the same length, and sizeof copies the terminator with
                  // them.
                  char source[] = "dir/first.cpp";
                  char method[] = "A::one";
                  ZT::LogStream(source, method, 1, L"INFO").Self() << "a";
                  expected += "[INFO] <first.cpp> <A::one> <line:1> a\r\n";
                  std::memcpy(source, "dir/other.cpp", sizeof source);
                  ZT::LogStream(source, method, 2, L"INFO").Self() << "b";
                  expected += "[INFO] <other.cpp> <A::one> <line:2> b\r\n";
                  std::memcpy(method, "B::two", sizeof method);
                  ZT::LogStream(source, method, 3, L"INFO").Self() << "c";
                  expected += "[INFO] <other.cpp> <B::two> <line:3> c\r\n";
                  wchar_t level[] = L"INFO";
                  // The level turns to WARN after the first pass, so the four records are INFO 3,
                  // WARN 3, WARN 6 and WARN 14. The repeated 3 changes only the level text, at the
                  // same address.
                  for (int line : {3, 3, 6, 14}) {
                      ZT::LogStream(source, method, line, level).Self() << "c";
                      expected += "[" + std::string(level[0] == L'I' ? "INFO" : "WARN") +
                                  "] <other.cpp> <B::two> <line:" + std::to_string(line) + "> c\r\n";
                      std::wmemcpy(level, L"WARN", 4);
                  }
                  ZT::LogStream(source, method, 6, L"ERROR").Self() << "c";
                  expected += "[ERROR] <other.cpp> <B::two> <line:6> c\r\n";
                  // Twenty sites, twice round.
                  std::vector<std::string> sites;
                  for (int i = 0; i < 20; ++i) {
                      sites.push_back("s/site" + std::to_string(i) + ".cpp");
                  }
                  // The vector is complete before the first record, so every c_str() keeps its
                  // address over both rounds and the second round meets the same sites again.
                  for (int round = 0; round < 2; ++round) {
                      for (const std::string& site : sites) {
                          ZT::LogStream(site.c_str(), "M::m", 4, L"INFO").Self() << "d";
                          expected += "[INFO] <" + site.substr(2) + "> <M::m> <line:4> d\r\n";
                      }
                  }
                  // One character: resolved against the current folder each time.
                  const std::string here = dir.file("here");
                  ::mkdir(here.c_str(), 0755);
                  for (const std::string& folder : {dir.path(), here}) {
                      if (::chdir(folder.c_str()) != 0) {
                          return "cannot enter " + folder;
                      }
                      // "." stands for the current folder, so the header shows that folder's own
                      // name. A header kept from the first pass would name the wrong folder in the
                      // second.
                      ZT::LogStream(".", "M::m", 5, L"INFO").Self() << "e";
                      expected +=
                          "[INFO] <" + folder.substr(folder.rfind('/') + 1) + "> <M::m> <line:5> e\r\n";
                  }
                  return Logged(dir) == expected ? "" : "got: " + Logged(dir);
              }));
}

// The asynchronous writer. It is a process-wide singleton, so every scenario
// runs in a child process of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <fcntl.h>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/appendslots.h"
#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/log.h"
#include "foundation/logasync.h"
#include "foundation/logstream.h"
#include "platform/textconv.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// A child that hangs is a failure, not a stuck test run.
constexpr unsigned kChildLimitSeconds = 120;

// The bytes are decoded from the very first one, so a leading mark stays in the text. The target
// file test cuts its two mark bytes off before calling this; the log is compared from its first
// character, so a mark there would fail those comparisons.
std::wstring Decode(const std::string& bytes)
{
    return platform::Utf16LeToWide(bytes.data(), bytes.size());
}

std::string Narrow(const std::wstring& s)
{
    return platform::WideToUtf8(s.data(), s.size());
}

// Reads the whole file anew on each call. While the worker is writing, the result may hold only
// part of a buffer, so callers poll it or read it once the writing is known to be over.
std::wstring ReadText(const std::string& path)
{
    return Decode(ReadBytes(path));
}

// Polls the file until its text satisfies the test (or a generous limit passes).
template <typename Test> bool WaitForText(const std::string& path, Test test)
{
    // The steady clock keeps the limit right when the wall clock is set during a run. Twenty
    // seconds per wait is well below the child's 120-second alarm, so text that never comes ends
    // in the caller's own message and not in a killed child.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Several tests start with no file at all, so its existence is checked first and the test
        // only ever sees the text of a file that is there.
        if (PathExists(path) && test(ReadText(path))) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The size is compared first because the subtraction is unsigned: a tail longer than the text
// would wrap to a huge offset and make compare throw. Such a tail just gives false.
bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The log is named without an extension, while the file to read back is app.out. The name is a
// setting of the whole process, so this belongs in the child and ahead of its first log line.
std::string UseTempLog(const TempDir& dir)
{
    ZT::Log::SetLogName(dir.wpath() + L"/app");
    return dir.file("app.out");
}

// A line of exactly `length` characters, its "\r\n" included.
std::wstring LineOf(std::size_t length, wchar_t fill)
{
    // The length must be at least 2, or the unsigned subtraction wraps. LineOf(10, L's') gives
    // eight letters and the two characters of the line end.
    return std::wstring(length - 2, fill) + L"\r\n";
}

// Only text closed by a line end counts as a line: a tail without one is dropped. An empty line is
// kept, so "one\r\n\r\n" gives "one" and "", the second being what the writer adds after a buffer.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(L"\r\n"); end != std::wstring::npos; end = text.find(L"\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        // Steps over both characters of the line end. After the last one start equals the text's
        // size, which find accepts and answers with npos, ending the loop.
        start = end + 2;
    }
    return lines;
}

// A line still being written is not counted, since SplitLines drops an unclosed tail. A poll that
// reaches the wanted count has therefore seen each of those lines complete.
std::size_t CountLinesEndingWith(const std::wstring& text, const std::wstring& tail)
{
    std::size_t count = 0;
    for (const std::wstring& line : SplitLines(text)) {
        count += EndsWith(line, tail) ? 1 : 0;
    }
    return count;
}

// The wait status of a child that logs in the asynchronous mode into <dir>/app
// and then calls exit; -1 when it could not be run.
int ExitOfAnAsyncLogger(const TempDir& dir, const std::function<void()>& logs)
{
    const pid_t pid = ::fork();
    // No child exists here, so -1 is returned. The callers test the status with WIFEXITED before
    // they use it.
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        ::alarm(kChildLimitSeconds);
        UseTempLog(dir);
        ZT::LogStream::SetAsync(true);
        logs();
        // This must be exit and not _exit: the exit handlers and static destructors it runs are
        // what these tests look at, since the lines still in the buffer are written there.
        std::exit(0);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

// Matches 0 or a number without leading zeros: 7 and 10 pass, 07 does not. Each use adds one
// capture group, which the group numbers read by the tests depend on.
const std::string kNumber = "(0|[1-9][0-9]*)";
// Holds nine groups: three for the date, four for the time, then the process id as group 8 and the
// thread id as group 9. In a full line the source line number is group 10, so a test's own groups
// start at 11. A number added to the prefix shifts them all.
const std::string kAsyncPrefix = "\\[" + kNumber + "-" + kNumber + "-" + kNumber + " " + kNumber + ":" +
                                 kNumber + ":" + kNumber + "\\." + kNumber + "\\]\\[" + kNumber + ":" +
                                 kNumber + "\\]";

} // namespace

TEST(LogAsync, NothingIsWrittenBeforeFlushAsync)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  ZT::LogStream::SetAsync(true);
                  ZT_LOG_ERROR("AsyncTest::Run") << "one " << 1;
                  ZT_LOG_WARN("AsyncTest::Run") << "two";
                  // Absence cannot be polled for, so the child waits long enough for a worker that
                  // wrote too early to be caught doing it.
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  if (PathExists(out)) {
                      return "lines were written before FlushAsync";
                  }
                  ZT::LogStream::FlushAsync();
                  // Waits for the empty line that closes the buffer and not just for "two", so
                  // that the exact match below does not run on half a buffer.
                  if (!WaitForText(out, [](const std::wstring& t) { return EndsWith(t, L"two\r\n\r\n"); })) {
                      return "the lines did not arrive after FlushAsync: " + Narrow(ReadText(out));
                  }
                  // No blank between the thread id and the level; one empty line after the buffer.
                  const std::regex form(
                      "^" + kAsyncPrefix +
                      "\\[ERROR\\] <test_logasync\\.cpp> <AsyncTest::Run> <line:" + kNumber + "> one 1\r\n" +
                      kAsyncPrefix + "\\[WARN\\] <test_logasync\\.cpp> <AsyncTest::Run> <line:" + kNumber +
                      "> two\r\n\r\n$");
                  std::smatch m;
                  // The match results keep iterators into this string, so it has to be a named
                  // variable that lives as long as they are read.
                  const std::string text = Narrow(ReadText(out));
                  if (!std::regex_match(text, m, form)) {
                      return "unexpected text: " + text;
                  }
                  if (std::stoul(m[8]) != static_cast<unsigned long>(::getpid())) {
                      return "wrong process id: " + text;
                  }
                  return "";
              }));
}

TEST(LogAsync, ExactlyOneBufferFullStaysUntilTheNextLine)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  std::wstring expected;
                  for (const wchar_t fill : {L'a', L'b', L'c', L'd'}) {
                      // Four lines of 100000 characters, line ends included, fill the default
                      // buffer to exactly 400000. The check below guards this sum: one character
                      // more or less and the test would no longer stand on the limit.
                      const std::wstring line = LineOf(100000, fill);
                      ZT::LogAsync::Append(line.c_str());
                      expected += line;
                  }
                  if (expected.size() != 400000) {
                      return "the test's lines do not total 400000";
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  if (PathExists(out)) {
                      return "a buffer of exactly 400000 characters was queued";
                  }
                  // These three characters would bring the buffer to 400003, over the limit. The
                  // full buffer is queued and the new line starts the next one.
                  ZT::LogAsync::Append(L"x\r\n");
                  // Only the empty line after the first buffer is expected now. The "x" must still
                  // be waiting, so it is added after the flush.
                  expected += L"\r\n";
                  // Compares sizes and not texts, so that wrong text of enough length ends the
                  // wait at once and is judged by the exact comparison below.
                  if (!WaitForText(out, [&](const std::wstring& t) { return t.size() >= expected.size(); })) {
                      return "the next line did not queue the full buffer";
                  }
                  // Gives an "x" that was wrongly queued along with the full buffer time to show
                  // up in the file.
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  if (ReadText(out) != expected) {
                      return "the first buffer was not written alone and whole";
                  }
                  ZT::LogAsync::Flush();
                  expected += L"x\r\n\r\n";
                  if (!WaitForText(out, [&](const std::wstring& t) { return t == expected; })) {
                      return "the short line did not follow in its own buffer";
                  }
                  return "";
              }));
}

TEST(LogAsync, ALineLongerThanTheBufferGoesToAFreshBuffer)
{
    const std::wstring shortLine = LineOf(10, L's');
    const std::wstring longLine = LineOf(300, L'L');
    const struct
    {
        const char* name;
        bool shortFirst;
    } cases[] = {{"after a short line", true}, {"as the very first line", false}};
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ::alarm(kChildLimitSeconds);
                      const std::string out = UseTempLog(dir);
                      // With a size of 100, the 10-character line fits and the 300-character line
                      // can never fit. Each case has its own child, so each starts with a fresh
                      // writer.
                      ZT::LogStream::SetAsyncBufferSize(100);
                      std::wstring expected;
                      if (c.shortFirst) {
                          ZT::LogAsync::Append(shortLine.c_str());
                          expected += shortLine + L"\r\n";
                      }
                      // Queues what came before, even an empty buffer (which the drain skips).
                      ZT::LogAsync::Append(longLine.c_str());
                      if (c.shortFirst) {
                          // 10 and 300 characters exceed 100 together, so the short line goes out
                          // alone. The exact comparison also shows that the long line is still
                          // held back.
                          if (!WaitForText(out, [&](const std::wstring& t) { return t == expected; })) {
                              return "the buffer before the long line was not queued";
                          }
                      } else {
                          // With nothing before it the long line pushes out an empty buffer. The
                          // file must not even be created for that, not to mention an empty line
                          // written to it.
                          std::this_thread::sleep_for(std::chrono::milliseconds(300));
                          if (PathExists(out)) {
                              return "something was written before the long line's buffer was queued";
                          }
                      }
                      // The long line's buffer is over the size: the next line queues it.
                      ZT::LogAsync::Append(shortLine.c_str());
                      // The short line that queued the long one is itself still in the buffer. It
                      // is expected only after the flush below.
                      expected += longLine + L"\r\n";
                      if (!WaitForText(out, [&](const std::wstring& t) { return t == expected; })) {
                          return "the long line did not come whole in its own buffer: " +
                                 Narrow(ReadText(out));
                      }
                      ZT::LogStream::FlushAsync();
                      expected += shortLine + L"\r\n";
                      if (!WaitForText(out, [&](const std::wstring& t) { return t == expected; })) {
                          return "unexpected text after the flush";
                      }
                      return "";
                  }))
            << c.name;
    }
}

TEST(LogAsync, ATargetFileTakesTheBuffersInsteadOfTheLog)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  const std::string targetPath = dir.file("target.log");
                  ZT::File target(ZT::FilePath((dir.wpath() + L"/target.log").c_str()));
                  ZT::LogAsync::SetTargetFile(&target);
                  // The writer must keep the address it was given and hand the same one back, so
                  // target has to outlive its use by the worker.
                  if (ZT::LogAsync::GetTargetFile() != &target) {
                      return "GetTargetFile does not return the target";
                  }
                  ZT::LogStream::SetAsync(true);
                  ZT::LogAsync::Append(L"first\r\n");
                  ZT::LogAsync::Append(L"second\r\n");
                  ZT::LogStream::FlushAsync();
                  const std::string bom("\xFF\xFE", 2);
                  const std::wstring firstBuffer = L"first\r\nsecond\r\n\r\n";
                  // Ignores the decoded text that WaitForText offers and reads the raw bytes, so
                  // that the mark and the body are checked apart. A file of two bytes or fewer is
                  // not there yet: the mark alone does not count as the buffer's arrival.
                  const auto arrived = [&](const std::wstring& body) {
                      const std::string bytes = ReadBytes(targetPath);
                      return bytes.size() > 2 && bytes.substr(0, 2) == bom && Decode(bytes.substr(2)) == body;
                  };
                  if (!WaitForText(targetPath, [&](const std::wstring&) { return arrived(firstBuffer); })) {
                      return "the target file does not begin with FF FE and the buffer";
                  }
                  // An existing target gets no second mark.
                  ZT::LogAsync::Append(L"third\r\n");
                  ZT::LogStream::FlushAsync();
                  // The body is compared as a whole, so a second mark in front of "third" would
                  // appear as an extra character and keep this from ever matching.
                  if (!WaitForText(targetPath, [&](const std::wstring&) {
                          return arrived(firstBuffer + L"third\r\n\r\n");
                      })) {
                      return "the second buffer was not appended without a mark";
                  }
                  if (PathExists(out)) {
                      return "the log was written too";
                  }
                  return "";
              }));
}

// A target file whose last line was cut (a writer killed mid-line, here on an
// odd byte) gets that line ended first, as the log does: the cut unit is
// completed and every later character stays on its own two bytes.
TEST(LogAsync, ACutTargetFileIsRepairedBeforeTheNextBuffer)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string targetPath = dir.file("target.log");
                  // Five bytes: the mark, a whole x and the first half of y. The lengths are given
                  // because a string built from a plain literal would stop at the first zero byte.
                  const std::string cut = std::string("\xFF\xFE", 2) + std::string("x\0y", 3);
                  testing_support::WriteBytes(targetPath, cut);
                  ZT::File target(ZT::FilePath((dir.wpath() + L"/target.log").c_str()));
                  ZT::LogAsync::SetTargetFile(&target);
                  ZT::LogStream::SetAsync(true);
                  ZT::LogAsync::Append(L"after\r\n");
                  ZT::LogStream::FlushAsync();
                  // One zero byte completes the y, then a line end closes the cut line. The 11
                  // characters are that line end, "after", its own line end and the empty line
                  // after the buffer, which makes 5 + 1 + 22 = 28 bytes in all.
                  const std::string expected =
                      cut + std::string("\0", 1) + platform::WideToUtf16Le(L"\r\nafter\r\n\r\n", 11);
                  if (!WaitForText(targetPath,
                                   [&](const std::wstring&) { return ReadBytes(targetPath) == expected; })) {
                      const std::string bytes = ReadBytes(targetPath);
                      return "the cut line was not ended first: " + Narrow(Decode(bytes)) + " (" +
                             std::to_string(bytes.size()) + " bytes)";
                  }
                  return "";
              }));
}

// Lines of threads that log at once: each arrives once, whole, and in the order
// its thread logged it. Eighty threads are more than the writer has slots for
// lines waiting to be combined, so some of them append without one.
TEST(LogAsync, ThreadsNeverInterleaveWithinALine)
{
    struct Case
    {
        int threads;
        int lines;
    };
    for (const Case c : {Case{4, 1000}, Case{80, 200}}) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ::alarm(kChildLimitSeconds);
                      const std::string out = UseTempLog(dir);
                      ZT::LogStream::SetAsync(true);
                      // Small buffers, so that many are queued and written while the threads log.
                      ZT::LogStream::SetAsyncBufferSize(4000);
                      // With at least 60 characters in each line, a buffer of 4000 holds fewer
                      // than 67 of them, so thousands of lines are spread over many buffers. The
                      // fixed text also marks the end of a line for the count below.
                      const std::wstring body(60, L'x');
                      std::vector<std::thread> threads;
                      for (int t = 0; t < c.threads; ++t) {
                          // t is captured by value because the loop goes on changing it while the
                          // threads run. The body and the case may be captured by reference, as
                          // the threads are joined before either goes away.
                          threads.emplace_back([t, &body, &c] {
                              for (int n = 0; n < c.lines; ++n) {
                                  ZT_LOG_TRACE("AsyncTest::Thread") << L"T" << t << L"-" << n << L"-" << body;
                              }
                          });
                      }
                      // All threads must be done before the flush: a line logged after it could
                      // stay in a buffer that nothing queues, and the count would not be reached.
                      for (std::thread& thread : threads) {
                          thread.join();
                      }
                      const std::size_t expected = static_cast<std::size_t>(c.threads) * c.lines;
                      ZT::LogStream::FlushAsync();
                      if (!WaitForText(out, [&](const std::wstring& t) {
                              return CountLinesEndingWith(t, body) == expected;
                          })) {
                          return "not every line arrived";
                      }
                      // The count is satisfied as soon as the last line is in. The pause lets
                      // anything written beyond it, such as a line repeated, arrive before the
                      // file is judged.
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      const std::regex form("^" + kAsyncPrefix +
                                            "\\[TRACE\\] <test_logasync\\.cpp> <AsyncTest::Thread> <line:" +
                                            kNumber + "> T([0-9]+)-([0-9]+)-x{60}$");
                      std::map<int, int> lastOf;
                      std::size_t seen = 0;
                      std::map<int, std::string> threadIds;
                      for (const std::wstring& line : SplitLines(ReadText(out))) {
                          if (line.empty()) {
                              continue; // the empty line after each buffer
                          }
                          std::smatch m;
                          // Named because the match results point into it; it must last until the
                          // groups have been read.
                          const std::string narrow = Narrow(line);
                          if (!std::regex_match(narrow, m, form)) {
                              return "a line is broken: " + narrow;
                          }
                          const int t = std::stoi(m[11]);
                          const int n = std::stoi(m[12]);
                          // A thread's first line must be number 0 and each later one its
                          // predecessor plus 1. After 4, a second 4 (written twice), a 6 (one
                          // lost) and a 3 (out of order) all fail.
                          if (lastOf.count(t) ? n != lastOf[t] + 1 : n != 0) {
                              return "a thread's line came twice or out of order: " + narrow;
                          }
                          lastOf[t] = n;
                          ++seen;
                          // Group 9 is the thread id of the prefix. It must stay the same for one
                          // thread, including for lines that another thread appended on its
                          // behalf.
                          if (threadIds.count(t) && threadIds[t] != m[9].str()) {
                              return "one thread's lines carry two thread ids";
                          }
                          threadIds[t] = m[9].str();
                      }
                      // The order check cannot notice a thread whose last lines are missing, or
                      // one that never appears, so the total is compared too.
                      if (seen != expected) {
                          return "lines are missing: " + std::to_string(seen);
                      }
                      return "";
                  }))
            << c.threads << " threads";
    }
}

// Lines of many threads at once, of every length: short ones, long ones that
// fill a thread's ring, ones longer than a ring (which cannot be kept and go
// with their thread combining itself), and threads that end and start anew:
// each line arrives once, whole, and in its thread's order.
TEST(LogAsync, LinesOfEveryLengthComeWholeAndInTheirThreadsOrder)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  ZT::LogStream::SetAsync(true);
                  ZT::LogStream::SetAsyncBufferSize(20000);
                  ZT::Log::SetMaxSize(0xFFFFFFFFu); // no rotation takes lines away
                  constexpr int kThreads = 12;
                  constexpr int kLines = 300;
                  // The length depends on t and n alone, so the reader below can rebuild each
                  // expected text from the numbers in the line, with nothing stored while logging.
                  const auto lengthOf = [](int t, int n) -> std::size_t {
                      // True for n = 41, 138 and 235, so each thread logs three lines that are too
                      // long for a ring among its ordinary ones.
                      if (n % 97 == 41) {
                          return ZT::AppendSlots::kRingCharacters + 10; // never kept
                      }
                      // Spreads the lengths over 0 to 2999: t = 1, n = 2 gives 131 + 15838 =
                      // 15969, so 969. For t = 0, n = 0 it gives 0, a line with an empty body.
                      return static_cast<std::size_t>((t * 131 + n * 7919) % 3000);
                  };
                  // The first twelve threads are joined before the second twelve start, so the
                  // writer meets new threads after earlier ones have ended.
                  for (int generation = 0; generation < 2; ++generation) {
                      std::vector<std::thread> threads;
                      for (int t = 0; t < kThreads; ++t) {
                          threads.emplace_back([t, generation, &lengthOf] {
                              for (int n = 0; n < kLines; ++n) {
                                  const std::wstring body(lengthOf(t, n),
                                                          static_cast<wchar_t>(L'a' + (t + n) % 26));
                                  // The bar closes the body, so a text that lost its end is
                                  // noticed, even one whose body is empty.
                                  ZT_LOG_TRACE("AsyncTest::Lengths")
                                      << L"G" << generation << L"T" << t << L"-" << n << L":" << body << L"|";
                              }
                          });
                      }
                      for (std::thread& thread : threads) {
                          thread.join();
                      }
                  }
                  ZT::LogAsync::ReleaseInstance(); // every line is in the file when it returns
                  // Keyed by generation and thread, since both generations use the same thread
                  // numbers. A new entry starts at 0, which is just the number a thread's first
                  // line must have.
                  std::map<std::pair<int, int>, int> next;
                  std::size_t seen = 0;
                  for (const std::wstring& line : SplitLines(ReadText(out))) {
                      if (line.empty()) {
                          continue; // the empty line after each buffer
                      }
                      // "... <line:n> G<g>T<t>-<n>:<body>|"
                      int g = -1;
                      int t = -1;
                      int n = -1;
                      // swscanf does not count %n in its result and returns 3 even when the colon
                      // after the numbers is missing. Only a value still at 0 shows that case.
                      int used = 0;
                      const std::size_t at = line.find(L"> G");
                      if (at == std::wstring::npos ||
                          std::swscanf(line.c_str() + at, L"> G%dT%d-%d:%n", &g, &t, &n, &used) != 3 ||
                          used == 0) {
                          return "a line is broken: " + Narrow(line.substr(0, 200));
                      }
                      // used counts what was read up to and including the colon. For "> G0T3-7:"
                      // it is 9, so the colon stands 8 characters after at.
                      const std::size_t colon = at + static_cast<std::size_t>(used) - 1;
                      const std::wstring expected =
                          std::wstring(lengthOf(t, n), static_cast<wchar_t>(L'a' + (t + n) % 26)) + L"|";
                      // Compares everything up to the end of the line, so characters too many
                      // after the bar fail as surely as characters too few before it.
                      if (line.compare(colon + 1, std::wstring::npos, expected) != 0) {
                          return "a line's text came changed: " + Narrow(line.substr(0, 200));
                      }
                      int& want = next[{g, t}];
                      if (n != want) {
                          return "a thread's line came twice or out of order: " + Narrow(line.substr(0, 200));
                      }
                      ++want;
                      ++seen;
                  }
                  // 2 generations of 12 threads with 300 lines each make 7200. Lines missing at
                  // the end of a thread's run show up only here.
                  if (seen != 2u * kThreads * kLines) {
                      return "lines are missing: " + std::to_string(seen);
                  }
                  return "";
              }));
}

TEST(LogAsync, ReleaseWritesEveryQueuedLineAndNeverHangs)
{
    for (const int interval : {0, 1}) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ::alarm(kChildLimitSeconds);
                      const std::string out = UseTempLog(dir);
                      ZT::LogAsync::SetFlushInterval(interval);
                      std::wstring expected;
                      // Each round logs after the last instance was released, so Append has to
                      // bring up a new one that goes on in the same file. A release that never
                      // returns is ended by the alarm and fails the test.
                      for (int round = 0; round < 30; ++round) {
                          const std::wstring line = L"round " + std::to_wstring(round) + L"\r\n";
                          ZT::LogAsync::Append(line.c_str());
                          expected += line + L"\r\n";
                          ZT::LogAsync::ReleaseInstance();
                          // The destructor returned: the worker has written everything.
                          if (ReadText(out) != expected) {
                              return "round " + std::to_string(round) + " lost its line";
                          }
                      }
                      return "";
                  }))
            << "interval " << interval;
    }
}

TEST(LogAsync, RemainingLinesAreWrittenAtProcessExit)
{
    TempDir dir;
    const std::string out = dir.file("app.out");
    const int status = ExitOfAnAsyncLogger(dir, [] {
        for (int i = 0; i < 3; ++i) {
            ZT_LOG_ERROR("AsyncTest::Exit") << "last words " << i;
        }
    });
    ASSERT_TRUE(WIFEXITED(status));
    const std::vector<std::wstring> lines = SplitLines(ReadText(out));
    // Three lines and one empty line: the three must have left in a single buffer, since each
    // further buffer would add an empty line. This has to be an ASSERT because the lines are
    // indexed below.
    ASSERT_EQ(4u, lines.size()) << Narrow(ReadText(out));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(EndsWith(lines[static_cast<std::size_t>(i)], L"last words " + std::to_wstring(i)));
    }
    EXPECT_EQ(L"", lines[3]);
}

TEST(LogAsync, AFlushIntervalQueuesTheBufferByItself)
{
    TempDir dir;
    EXPECT_EQ(
        "", RunInChild([&]() -> std::string {
            ::alarm(kChildLimitSeconds);
            const std::string out = UseTempLog(dir);
            ZT::LogStream::SetAsyncFlushInterval(1);
            ZT::LogStream::SetAsync(true);
            // Asking for the instance starts the worker before anything is logged, so that its
            // first timed wake-ups find an empty buffer.
            if (!ZT::LogAsync::GetInstance()) {
                return "no instance";
            }
            // The worker wakes every second, but empty buffers write nothing.
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            if (PathExists(out)) {
                return "empty buffers changed the log";
            }
            ZT_LOG_ERROR("AsyncTest::Interval") << "on time";
            // No flush is called in this test, so only the interval can bring the line to the
            // file.
            if (!WaitForText(out, [](const std::wstring& t) { return EndsWith(t, L"on time\r\n\r\n"); })) {
                return "the line did not arrive without a flush";
            }
            return "";
        }));
}

TEST(LogAsync, TheWorkerLeavesTheTimeStampSwitchAlone)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  // The asynchronous line is 52 characters long: three make 156 and a fourth would
                  // make 208, over the size. The 3000 lines therefore take about a thousand
                  // buffers, each a chance to disturb the synchronous writer.
                  ZT::LogStream::SetAsyncBufferSize(200);
                  // A synchronous writer on another thread while the worker writes buffer after buffer.
                  std::thread sync([] {
                      for (int i = 0; i < 300; ++i) {
                          ZT::Log::WriteOutLog(L"sync");
                      }
                  });
                  for (int i = 0; i < 3000; ++i) {
                      ZT::LogAsync::Append(L"[0-0-0 0:0:0.0][0:0]async line with its own prefix\r\n");
                  }
                  sync.join();
                  ZT::LogAsync::Flush();
                  if (!WaitForText(out, [](const std::wstring& t) {
                          return CountLinesEndingWith(t, L"prefix") == 3000;
                      })) {
                      return "the asynchronous lines did not arrive";
                  }
                  // The test never touches the switch, so it must still be on. The lines below are
                  // checked as well, because a switch turned off for a moment and then restored
                  // would pass here.
                  if (!ZT::Log::GetTimeStamp()) {
                      return "the time-stamp switch was left off";
                  }
                  // The synchronous writer puts a blank between the prefix and the text, which the
                  // asynchronous prefix does not have.
                  const std::regex stamped("^" + kAsyncPrefix + " sync$");
                  int syncLines = 0;
                  for (const std::wstring& line : SplitLines(ReadText(out))) {
                      // The asynchronous lines end in "prefix", so this picks out the synchronous
                      // ones alone.
                      if (EndsWith(line, L"sync")) {
                          ++syncLines;
                          if (!std::regex_match(Narrow(line), stamped)) {
                              return "a synchronous line lost its prefix: " + Narrow(line);
                          }
                      }
                  }
                  return syncLines == 300 ? "" : "synchronous lines missing: " + std::to_string(syncLines);
              }));
}

TEST(LogAsync, ANullLineIsIgnored)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  ZT::LogAsync::Append(nullptr);
                  ZT::LogAsync::Append(L"kept\r\n");
                  ZT::LogAsync::Flush();
                  // An exact match: the null line must leave no trace, not even an empty line for
                  // a buffer of its own.
                  if (!WaitForText(out, [](const std::wstring& t) { return t == L"kept\r\n\r\n"; })) {
                      return "unexpected text: " + Narrow(ReadText(out));
                  }
                  return ZT::LogAsync::GetInstance() == ZT::LogAsync::GetInstance() ? "" : "two instances";
              }));
}

// A line the buffer cannot take (here a length no string can hold) is lost on
// its own: nothing is thrown at the caller, the writer is not left held, and
// the lines before and after it arrive.
TEST(LogAsync, ALineTheBufferCannotTakeIsLostAlone)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::string out = UseTempLog(dir);
                  ZT::LogAsync::Append(L"before\r\n");
                  // More than a string may hold: refused before anything is allocated
                  // (an allocation that fails takes the same way out).
                  try {
                      // The text behind the pointer is a single character, so the length has to be
                      // refused before any of the text is read, too.
                      ZT::LogAsync::Append(nullptr, 0, L"x", std::wstring().max_size() + 1, true);
                  } catch (...) {
                      return "the lost line threw at its caller";
                  }
                  ZT::LogAsync::Append(L"after\r\n");
                  ZT::LogAsync::Flush();
                  // Looks for the two lines and not for an exact text, so the test does not settle
                  // whether the lost line split them into two buffers.
                  if (!WaitForText(out, [](const std::wstring& t) {
                          return t.find(L"before\r\n") != std::wstring::npos &&
                                 t.find(L"after\r\n") != std::wstring::npos;
                      })) {
                      return "unexpected text: " + Narrow(ReadText(out));
                  }
                  return "";
              }));
}

// The exit flush waits for the worker to report its drain written, and no longer
// than its bound: a worker stuck on a log that takes nothing (a pipe nobody
// reads) holds the exit about 3 s, and the process still ends normally.
TEST(LogAsync, TheExitFlushWaitsForTheWriteWithinItsBound)
{
    for (const bool stuck : {false, true}) {
        TempDir dir;
        const std::string out = dir.file("app.out");
        // Stuck: another process holds the log's lock, so that every buffer waits
        // out the lock's bound before it is given up, longer than the exit's bound.
        int held = -1;
        if (stuck) {
            // An flock lock belongs to this opening of the file. The child inherits the
            // descriptor, yet a log it opens anew still meets the lock.
            held = ::open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(0, ::flock(held, LOCK_EX));
        }
        const auto start = std::chrono::steady_clock::now();
        const int status = ExitOfAnAsyncLogger(dir, [stuck] {
            if (!stuck) {
                // Below the default buffer size of 400000 even with its prefix, so the line is
                // still in the buffer when exit is called and only the exit flush can write it.
                ZT_LOG_ERROR("AsyncTest::Exit") << std::string(300000, 'x');
                return;
            }
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 2); // the lost buffers' failures
            // Two lines of over 300 characters do not fit into 400, so each line pushes out the
            // one before it and the worker has a row of buffers to wait on.
            ZT::LogStream::SetAsyncBufferSize(400);
            for (int i = 0; i < 12; ++i) {
                ZT_LOG_ERROR("AsyncTest::Exit") << std::string(300, 'x'); // a buffer each
            }
        });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Closed only after the child has ended. Letting the lock go earlier would let the worker
        // write, and the exit would no longer be held up to its bound.
        if (held >= 0) {
            ::close(held);
        }
        ASSERT_TRUE(WIFEXITED(status)) << "stuck " << stuck;
        EXPECT_EQ(0, WEXITSTATUS(status));
        if (stuck) {
            // Slightly under 3 s leaves room for how the two clocks are read. The upper limit
            // shows that the exit did not sit through the wait of all twelve buffers.
            EXPECT_GE(seconds, 2.9);
            EXPECT_LT(seconds, 10.0);
        } else {
            // Must stay below the 3 s bound, or a flush that always waits it out would pass as
            // well.
            EXPECT_LT(seconds, 2.5) << "the exit waited out its bound although the line was written";
            const std::vector<std::wstring> lines = SplitLines(ReadText(out));
            // One whole line and the empty line after its buffer. Being there after a quick exit,
            // they show that the flush waited for the write and did not merely return early.
            ASSERT_EQ(2u, lines.size());
            EXPECT_TRUE(EndsWith(lines[0], std::wstring(300000, L'x')));
        }
    }
}

// The synchronous writer: first line, size tests, rotation, prefix, failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/log.h"
#include "foundation/ztime.h"
#include "platform/textconv.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Expected contents are built as raw bytes so that a stray mark or a wrong byte cannot be lost in
// a conversion. Each ASCII character takes two bytes and no mark is added, so L"old\r\n" gives 10
// bytes.
std::string Utf16(const std::wstring& text)
{
    return platform::WideToUtf16Le(text.data(), text.size());
}

// Takes the bytes as they are, so a test that may meet a mark cuts it off first.
std::wstring Decode(const std::string& bytes)
{
    return platform::Utf16LeToWide(bytes.data(), bytes.size());
}

// The regular expressions and the failure texts below work on narrow strings, so decoded log text
// passes through here as UTF-8.
std::string Narrow(const std::wstring& s)
{
    return platform::WideToUtf8(s.data(), s.size());
}

// A log created by the first write lacks this mark, while one restarted by a size test begins with
// it, so its presence tells the tests which of the two happened.
const std::string kBom("\xFF\xFE", 2);

// Points the writer at <dir>/app and returns the .out file's path.
std::string UseTempLog(const TempDir& dir)
{
    // The name is given without an extension; the writer adds .out for this log and .err for the
    // error log.
    ZT::Log::SetLogName(dir.wpath() + L"/app");
    return dir.file("app.out");
}

// Counts line ends, not pieces of text: "a\r\nb" gives 1, since the unfinished b has no CR LF.
int CountLines(const std::wstring& text)
{
    int lines = 0;
    for (std::size_t i = text.find(L"\r\n"); i != std::wstring::npos; i = text.find(L"\r\n", i + 2)) {
        ++lines;
    }
    return lines;
}

// Captures what the child writes to its standard error into a file.
class StdErrCapture
{
public:
    // The initialiser copies descriptor 2 before the body replaces it; the other way round, the
    // original stream would be lost. The redirection works on the descriptor, so it holds for the
    // whole process and not just for one stream object.
    explicit StdErrCapture(const std::string& path) : m_path(path), m_saved(::dup(2))
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Covers a test body that returns early without asking for the text.
    ~StdErrCapture() { Restore(); }
    // Ends the capture before reading, so one object serves for one capture: whatever is printed
    // afterwards goes to the original stream.
    std::string Text()
    {
        Restore();
        return ReadBytes(m_path);
    }

private:
    void Restore()
    {
        // Text() and the destructor both come here. The -1 set below makes the second call do
        // nothing; otherwise it would use a descriptor number that is already closed and may by
        // then belong to another file.
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
    }
    std::string m_path;
    int m_saved;
};

} // namespace

TEST(Log, FirstLineCreatesTheFileEmptyAndAppendsWithoutMark)
{
    TempDir dir;
    // The log's name, settings and call count last as long as the process, so each Log test does
    // its writing in a child and starts from a fresh state. The body returns its failure text, and
    // "" means success.
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  // Setting the name must leave the disk alone; the file appears with the first
                  // write.
                  if (PathExists(out)) {
                      return "SetLogName created the file";
                  }
                  if (!ZT::Log::WriteOutLog(L"hello")) {
                      return "write failed";
                  }
                  const std::string bytes = ReadBytes(out);
                  // The character [ is the bytes 5B 00 in UTF-16LE. The explicit length is needed
                  // because the literal holds a zero byte, and a file that began with a mark would
                  // fail here.
                  if (bytes.substr(0, 2) != std::string("[\0", 2)) {
                      return "file does not begin with the code units of [";
                  }
                  const std::wstring text = Decode(bytes);
                  // "hello\r\n" is 7 characters. The size is tested first because size() - 7 would
                  // wrap round on a shorter text and make substr throw.
                  if (text.size() < 7 || text.substr(text.size() - 7) != L"hello\r\n") {
                      return "line does not end with the message and CR LF: " + Narrow(text);
                  }
                  return "";
              }));
}

TEST(Log, LinePrefixIsPlainDecimalTimeAndIds)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  // Read before the write. Only year and month are compared later, so the clock
                  // may move on by a second between the two readings.
                  const ZT::Time before = ZT::Time::Now();
                  ZT::Log::WriteOutLog(L"msg");
                  const std::string text = Narrow(Decode(ReadBytes(out)));
                  // Either a lone 0 or digits that do not start with 0: "7" matches and "07" does
                  // not, so padded fields are refused.
                  const std::string n = "(0|[1-9][0-9]*)";
                  // The nine groups are numbered from the left: 1 to 3 the date, 4 to 7 the time
                  // with its fraction, 8 the process id and 9 the thread id. The checks below rely
                  // on these numbers.
                  const std::regex form("^\\[" + n + "-" + n + "-" + n + " " + n + ":" + n + ":" + n + "\\." +
                                        n + "\\]\\[" + n + ":" + n + "\\] msg\r\n$");
                  std::smatch m;
                  if (!std::regex_match(text, m, form)) {
                      return "prefix has the wrong form: " + text;
                  }
                  if (std::stoul(m[1]) != before.year || std::stoul(m[2]) != before.month) {
                      return "wrong date: " + text;
                  }
                  if (std::stoul(m[8]) != static_cast<unsigned long>(::getpid())) {
                      return "wrong process id: " + text;
                  }
                  return "";
              }));
}

// A thread formats its ids once; a process forked from it has other ids, and
// its lines carry them.
TEST(Log, AForkedProcessWritesItsOwnIds)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  // Must come before the fork: it makes this thread format its ids, so the child
                  // inherits them ready made and the test can tell whether it uses them wrongly.
                  ZT::Log::WriteOutLog(L"parent");
                  const pid_t child = ::fork();
                  // The copy leaves through _exit, so it neither goes on with the rest of the test
                  // body nor runs exit handlers.
                  if (child == 0) {
                      ZT::Log::WriteOutLog(L"child");
                      ::_exit(0);
                  }
                  int status = 0;
                  // A status other than 0 covers both a failing exit and death by a signal.
                  // Waiting here also fixes the order of the lines: the child's stands before the
                  // parent's second one.
                  if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) {
                      return "the forked process failed";
                  }
                  // Shows that the parent still writes its own ids after the fork.
                  ZT::Log::WriteOutLog(L"parent");
                  const std::string text = Narrow(Decode(ReadBytes(out)));
                  const std::string me = std::to_string(::getpid());
                  const std::string it = std::to_string(child);
                  // On Linux the only thread of a forked process has the process id as its thread
                  // id, hence the same number twice for the child. The parent's thread id is left
                  // open.
                  const std::regex form("^(\\[[^\\]]*\\]\\[" + me + ":[0-9]+\\] parent\r\n)\\[[^\\]]*\\]\\[" +
                                        it + ":" + it + "\\] child\r\n\\[[^\\]]*\\]\\[" + me +
                                        ":[0-9]+\\] parent\r\n$");
                  return std::regex_match(text, form) ? "" : "got: " + text;
              }));
}

TEST(Log, TimeStampOffWritesTheMessageAlone)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  // Drops the whole prefix, ids included, which lets this and later tests compare
                  // complete files byte for byte.
                  ZT::Log::SetTimeStamp(false);
                  ZT::Log::WriteOutLog(L"plain");
                  return ReadBytes(out) == Utf16(L"plain\r\n") ? "" : "unexpected bytes";
              }));
}

// Between two size tests the file may grow past its limit. With a limit of 0, call 20 leaves 20
// lines in the file, call 21 finds it too large and starts it again with a mark and one line, and
// call 40 is back at 20 lines.
TEST(Log, SizeIsTestedOnCalls1_21_41)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  ZT::Log::SetTimeStamp(false);
                  ZT::Log::SetMaxSize(0); // any line makes the file too large at the next test
                  for (int call = 1; call <= 41; ++call) {
                      ZT::Log::WriteOutLog((L"line" + std::to_wstring(call)).c_str());
                      const std::string bytes = ReadBytes(out);
                      const bool marked = bytes.compare(0, 2, kBom) == 0;
                      // The mark is cut off before decoding, so the count sees nothing but the
                      // lines.
                      const int lines = CountLines(Decode(marked ? bytes.substr(2) : bytes));
                      int expectLines;
                      bool expectMark;
                      if (call <= 20) {
                          expectLines = call, expectMark = false; // created empty by the first test
                      } else if (call <= 40) {
                          expectLines = call - 20, expectMark = true; // restarted by the test of call 21
                      } else {
                          expectLines = 1, expectMark = true; // restarted by the test of call 41
                      }
                      if (lines != expectLines || marked != expectMark) {
                          return "call " + std::to_string(call) + ": lines " + std::to_string(lines) +
                                 ", mark " + std::to_string(marked);
                      }
                  }
                  return "";
              }));
}

// The limit itself is still allowed. The old file has 10 bytes: with limit 10 the new line is
// appended to it, with limit 9 the file is dropped and its successor begins with a mark.
TEST(Log, FileAtTheLimitIsKeptOneByteMoreIsDeleted)
{
    struct Case
    {
        std::uint32_t limit;
        bool kept;
    };
    // Each case has its own folder and child, so its single write is call 1 of a process and makes
    // the size test.
    for (const Case c : {Case{10, true}, Case{9, false}}) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      const std::string out = UseTempLog(dir);
                      WriteBytes(out, Utf16(L"old\r\n")); // 10 bytes
                      ZT::Log::SetTimeStamp(false);
                      ZT::Log::SetMaxSize(c.limit);
                      ZT::Log::WriteOutLog(L"new");
                      const std::string expected =
                          c.kept ? Utf16(L"old\r\nnew\r\n") : kBom + Utf16(L"new\r\n");
                      return ReadBytes(out) == expected
                                 ? ""
                                 : "limit " + std::to_string(c.limit) + ": wrong content";
                  }))
            << "limit " << c.limit;
    }
}

TEST(Log, RotationWithStageCountTwo)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  // The writer should turn A, B, C into the new line, A, B: the log becomes .1,
                  // the old .1 becomes .2, and C, the oldest, is gone.
                  const std::string out = UseTempLog(dir);
                  WriteBytes(out, "A");
                  WriteBytes(out + ".1", "B");
                  WriteBytes(out + ".2", "C");
                  ZT::Log::SetTimeStamp(false);
                  // With a limit of 0 even the one byte "A" is enough to start a rotation.
                  ZT::Log::SetMaxSize(0);
                  ZT::Log::SetStageCount(2);
                  ZT::Log::WriteOutLog(L"fresh");
                  if (ReadBytes(out + ".1") != "A" || ReadBytes(out + ".2") != "B") {
                      return "copies not moved along";
                  }
                  if (PathExists(out + ".3")) {
                      return "kept more copies than the stage count";
                  }
                  return ReadBytes(out) == kBom + Utf16(L"fresh\r\n") ? ""
                                                                      : "new file does not hold the line";
              }));
}

TEST(Log, RotationSkipsMissingCopies)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  // Only the log itself exists. The absence of .1 and .2 must neither stop A from
                  // moving to .1 nor bring an empty .2 into being.
                  WriteBytes(out, "A");
                  ZT::Log::SetTimeStamp(false);
                  ZT::Log::SetMaxSize(0);
                  ZT::Log::SetStageCount(3);
                  ZT::Log::WriteOutLog(L"x");
                  if (ReadBytes(out + ".1") != "A" || PathExists(out + ".2")) {
                      return "wrong copies";
                  }
                  return "";
              }));
}

TEST(Log, MissingFolderPrintsTheOpenFailureAndCreatesNothing)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  // The folder is never made, so opening the file fails with error 2, which is
                  // ENOENT.
                  ZT::Log::SetLogName(dir.wpath() + L"/missing/app");
                  StdErrCapture capture(dir.file("stderr.txt"));
                  const bool first = ZT::Log::WriteOutLog(L"a");
                  const bool second = ZT::Log::WriteOutLog(L"b");
                  const std::string err = capture.Text();
                  if (first || second) {
                      return "write reported success";
                  }
                  // Compared byte for byte, so the signatures, the double dots and the line end
                  // are all part of what the writer has to print.
                  const std::string expected =
                      "Log::WriteOutLog(const wchar_t*) fails. ErrMsg:FileStream::FileStream(const "
                      "FilePath, const ENUM_FILE_ACCESS)#_wfopen_s " +
                      dir.path() + "/missing/app.out fails.. ErrNum:2\n";
                  // Both failed writes print the message in full; the second is not silenced as a
                  // repeat.
                  if (err != expected + expected) {
                      return "unexpected error output: " + err;
                  }
                  return PathExists(dir.file("missing")) ? "folder was created" : "";
              }));
}

namespace {

// Writes one line, as a user other than root, to a log above its size limit in a
// folder where nobody may delete or rename; "" when the line went into the old
// file and both standard streams together printed exactly `printed`.
std::string WriteIntoALockedFolder(std::uint32_t stages, const std::string& printed)
{
    TempDir dir;
    const std::string folder = dir.file("locked");
    ::mkdir(folder.c_str(), 0755);
    const std::string out = folder + "/app.out";
    // Written while the folder still accepts new files. Afterwards the file stays writable and the
    // folder does not: deleting or renaming needs write permission on the folder, appending only
    // on the file.
    WriteBytes(out, Utf16(L"old\r\n"));
    ::chmod(out.c_str(), 0666);
    ::chmod(folder.c_str(), 0555); // nobody may delete or rename in here but root
    // The child may run as another user: it must reach the folder and its capture file.
    ::chmod(dir.path().c_str(), 0755);
    const std::string capture = dir.file("printed.txt");
    // Made beforehand because the child opens it without O_CREAT and, as another user, could not
    // create it in this folder.
    WriteBytes(capture, "");
    ::chmod(capture.c_str(), 0666);
    // Kept in a variable because the folder has to become writable again before its contents can
    // be removed.
    const std::string result = RunInChild([&]() -> std::string {
        // Root is not held back by the folder's mode, so the child gives it up. The group goes
        // first, since without root the process could no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return "cannot drop root";
        }
        // Descriptors 1 and 2 share one open file and so one write position; the output of one
        // stream cannot overwrite that of the other.
        const int fd = ::open(capture.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) {
            return "cannot capture the standard streams";
        }
        // Widens byte by byte, so the folder's path must be plain ASCII.
        ZT::Log::SetLogName(std::wstring(folder.begin(), folder.end()) + L"/app");
        ZT::Log::SetTimeStamp(false);
        // The old file's 10 bytes are above this limit, so the first write already tries to delete
        // or rotate it.
        ZT::Log::SetMaxSize(1);
        ZT::Log::SetStageCount(stages);
        const bool written = ZT::Log::WriteOutLog(L"kept");
        const std::string text = ReadBytes(capture);
        if (!written) {
            return "the line was not written: " + text;
        }
        if (text != printed) {
            return "unexpected output: " + text;
        }
        return ReadBytes(out) == Utf16(L"old\r\nkept\r\n") ? "" : "the line is not in the old file";
    });
    ::chmod(folder.c_str(), 0755);
    return result;
}

} // namespace

TEST(Log, UndeletableLogIsReportedAndTheLineStillWritten)
{
    // With stage count 0 a log that is too large is deleted, not renamed. The folder refuses that
    // with error 13, which is EACCES, and the writer then appends to the old file.
    EXPECT_EQ("", WriteIntoALockedFolder(
                      0, "Log::WriteOutLog(const wchar_t*) fails. ErrMsg:File::Delete()#DeleteFile "
                         "fails.. ErrNum:13\n"));
}

// A rotation step refused for a reason of its own is still printed, unlike one
// that finds another process has done it.
TEST(Log, ARefusedRotationStepIsPrinted)
{
    // With one stage the same refusal comes from the rename of the log, so the print names the
    // rotation step and the move instead of the delete.
    EXPECT_EQ(
        "", WriteIntoALockedFolder(1, "Log::RenameStageFiles(const File *) fails. ErrMsg:File::Rename(const "
                                      "ZString &)#MoveFile fails.. ErrNum:13\n"));
}

TEST(Log, NullMessagesAreRefused)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  StdErrCapture capture(dir.file("stderr.txt"));
                  const bool outResult = ZT::Log::WriteOutLog(nullptr);
                  const bool errResult = ZT::Log::WriteErrLog(nullptr);
                  const std::string err = capture.Text();
                  if (outResult || errResult) {
                      return "null message accepted";
                  }
                  // The first line comes from WriteOutLog and carries no function name; the second
                  // comes from WriteErrLog and does.
                  if (err !=
                      "Invalid Parameters.\nZT::Log::WriteErrLog(const wchar_t*)Invalid Parameters.\n") {
                      return "unexpected error output: " + err;
                  }
                  // The counter did not move: the next write still makes the first size test.
                  ZT::Log::WriteOutLog(L"x");
                  // A file created by the size test has no mark, as in the first test above. A
                  // mark would show that the refused calls had used up that test.
                  return ReadBytes(out).compare(0, 2, kBom) == 0 ? "file got a mark" : "";
              }));
}

TEST(Log, ErrorLogHasTheShortPrefix)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  UseTempLog(dir);
                  ZT::Log::WriteErrLog(L"oops");
                  const std::string text = Narrow(Decode(ReadBytes(dir.file("app.err"))));
                  // Unlike the .out prefix, this one has no fraction of a second and no ids. Only
                  // digits are asked for, so this test does not settle whether the fields are
                  // padded.
                  const std::regex form("^\\[[0-9]+-[0-9]+-[0-9]+ [0-9]+:[0-9]+:[0-9]+\\] oops\r\n$");
                  return std::regex_match(text, form) ? "" : "unexpected line: " + text;
              }));
}

TEST(Log, SetLogNameReadsBothSeparators)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  // A backslash and a doubled slash must both lead to sub/app. The folder is made
                  // only afterwards, as it need not exist before the first write.
                  ZT::Log::SetLogName(dir.wpath() + L"\\sub//app");
                  ::mkdir(dir.file("sub").c_str(), 0700);
                  ZT::Log::WriteOutLog(L"x");
                  return PathExists(dir.file("sub/app.out")) ? "" : "log not in sub/app.out";
              }));
}

TEST(Log, DefaultLogIsBesideTheExecutable)
{
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  char exe[4096] = {};
                  // readlink does not end the string with a zero, so the path's length is taken
                  // from its result.
                  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
                  if (n <= 0) {
                      return "no executable path";
                  }
                  std::string folder(exe, static_cast<std::size_t>(n));
                  // Cuts at the last slash: /a/b/tests gives /a/b.
                  folder = folder.substr(0, folder.rfind('/'));
                  // This log lies outside any temporary folder and may hold lines of earlier runs,
                  // so the test looks for a text with its own process id instead of comparing the
                  // whole file.
                  const std::wstring marker = L"default-location-" + std::to_wstring(::getpid());
                  ZT::Log::WriteOutLog(marker.c_str());
                  const std::wstring text = Decode(ReadBytes(folder + "/Log.out"));
                  return text.find(marker) != std::wstring::npos
                             ? ""
                             : "marker not found in " + folder + "/Log.out";
              }));
}

TEST(Log, ConcurrentWritersNeitherLoseNorInterleaveLines)
{
    TempDir dir;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  const std::string out = UseTempLog(dir);
                  constexpr int kThreads = 8;
                  constexpr int kLines = 100;
                  std::vector<std::thread> threads;
                  for (int t = 0; t < kThreads; ++t) {
                      // The thread's number is captured by value, because the loop changes t while
                      // the threads run.
                      threads.emplace_back([t] {
                          for (int i = 0; i < kLines; ++i) {
                              // Thread 3 writes "t3-7" followed by fifty times d as its eighth
                              // line, so the number at the front and the letters at the end can be
                              // checked against each other.
                              const std::wstring line = L"t" + std::to_wstring(t) + L"-" +
                                                        std::to_wstring(i) +
                                                        std::wstring(50, L'a' + static_cast<wchar_t>(t));
                              ZT::Log::WriteOutLog(line.c_str());
                          }
                      });
                  }
                  for (auto& th : threads) {
                      th.join();
                  }
                  const std::string text = Narrow(Decode(ReadBytes(out)));
                  // The thread number is a single digit here, so kThreads may not go above 10
                  // without a change to this pattern.
                  const std::regex form("\\[[^\\]]+\\]\\[[0-9]+:[0-9]+\\] t([0-9])-([0-9]+)([a-z]{50})\r\n");
                  int count = 0;
                  std::vector<int> perThread(kThreads, 0);
                  // The iterator passes over text that does not match, so a damaged line raises no
                  // error here but is missing from the count below.
                  for (auto it = std::sregex_iterator(text.begin(), text.end(), form);
                       it != std::sregex_iterator(); ++it) {
                      const int t = std::stoi((*it)[1]);
                      // Fifty letters from two threads would still fit the pattern; only this
                      // comparison notices the mixture.
                      if ((*it)[3].str() != std::string(50, static_cast<char>('a' + t))) {
                          return "interleaved line";
                      }
                      ++perThread[static_cast<std::size_t>(t)];
                      ++count;
                  }
                  // All 8 * 100 = 800 lines have to be found whole.
                  if (count != kThreads * kLines) {
                      return "lines found: " + std::to_string(count);
                  }
                  return "";
              }));
}

TEST(Time, FromSystemTimeOfTheUnixEpoch)
{
    // The hour, minute and second are not set here, and the expected count of 0 seconds holds only
    // if they start at zero.
    platform::SystemTime st;
    st.year = 1970;
    st.month = 1;
    st.day = 1;
    st.dayOfWeek = 4;
    const ZT::Time t = ZT::Time::FromSystemTime(st);
    EXPECT_EQ(0, t.unixSeconds);
    // The file time comes as two 32-bit halves. The high one is widened before the shift, which
    // would otherwise be too large for its type.
    const std::uint64_t fileTime = (static_cast<std::uint64_t>(t.fileTimeHigh) << 32) | t.fileTimeLow;
    // File time counts steps of 100 ns from the start of 1601. The Unix epoch lies 11644473600
    // seconds later, and that times 10000000 is this value.
    EXPECT_EQ(116444736000000000ULL, fileTime);
    EXPECT_EQ(1970u, t.year);
    EXPECT_EQ(4u, t.dayOfWeek);
}

TEST(Time, UnconvertibleTimeLeavesTheCountsZero)
{
    platform::SystemTime st;
    st.year = 2024;
    st.month = 2;
    // Even in the leap year 2024 February ends on the 29th, so this date has no place on the time
    // line.
    st.day = 30;
    const ZT::Time t = ZT::Time::FromSystemTime(st);
    EXPECT_EQ(0, t.unixSeconds);
    // A count of 0 seconds is also the epoch's proper value, but the epoch's file time is not
    // zero, so the file time tells a failed conversion from a real 1970 date.
    EXPECT_EQ(0u, t.fileTimeLow);
    // The calendar fields keep what was passed in, even though the conversion failed.
    EXPECT_EQ(30u, t.day);
}

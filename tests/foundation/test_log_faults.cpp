// The synchronous writer under faults: a full disk and rival processes on one log.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/log.h"
#include "hex.h"
#include "log_text.h"
#include "platform/textconv.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::DecodedFile;
using testing_support::LogLines;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// A small tmpfs of its own, mounted for the test's life (root only).
class SmallDisk
{
public:
    SmallDisk()
        : m_mounted(::geteuid() == 0 && ::mount("tmpfs", m_dir.path().c_str(), "tmpfs", 0, "size=1m") == 0)
    {
    }
    ~SmallDisk()
    {
        if (m_mounted) {
            ::umount2(m_dir.path().c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
    bool m_mounted;
};

// Runs body(p) in each of count child processes, all let go at once so that they
// contend; a child's status is body's result. True when every child returned 0.
bool RunTogether(int count, const std::function<int(int)>& body)
{
    int gate[2];
    if (::pipe(gate) != 0) {
        return false;
    }
    std::vector<pid_t> children;
    for (int p = 0; p < count; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char go;
            (void)::read(gate[0], &go, 1); // until the parent closes the gate
            ::_exit(body(p));
        }
        if (pid > 0) {
            children.push_back(pid);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool all = static_cast<int>(children.size()) == count;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        all = all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return all;
}

} // namespace

// On a full disk a line that did not reach the file makes the writer return
// false and print the write failure; every line it reported written is there.
TEST(LogFaults, AFullDiskIsReportedLineByLine)
{
    SmallDisk disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a 1 MiB tmpfs needs root";
    }
    TempDir errors;
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  ZT::Log::SetLogName(disk.dir().wpath() + L"/app");
                  ZT::Log::SetTimeStamp(false);
                  const int fd =
                      ::open(errors.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  ::dup2(fd, 2);
                  ::close(fd);
                  std::set<std::wstring> reported;
                  int failures = 0;
                  for (int i = 0; i < 12000; ++i) {
                      const std::wstring line = L"line " + std::to_wstring(i) + L" of a disk that fills up " +
                                                std::wstring(60, L'x');
                      if (ZT::Log::WriteOutLog(line.c_str())) {
                          reported.insert(line);
                      } else {
                          ++failures;
                      }
                  }
                  if (failures == 0) {
                      return "every write reported success on a full disk";
                  }
                  std::set<std::wstring> found;
                  for (const std::wstring& line : LogLines(DecodedFile(disk.dir().file("app.out")))) {
                      found.insert(line);
                  }
                  for (const std::wstring& line : found) {
                      if (!reported.count(line)) {
                          return "a line reported lost, or a torn piece of one, is in the file: " +
                                 platform::WideToUtf8(line.data(), line.size());
                      }
                  }
                  const std::wstring text = DecodedFile(disk.dir().file("app.out"));
                  if (text.size() < 2 || text.compare(text.size() - 2, 2, L"\r\n") != 0) {
                      return "the file ends in a torn line";
                  }
                  if (ReadBytes(disk.dir().file("app.out")).size() % 2 != 0) {
                      return "the file holds an odd number of bytes: a torn UTF-16 line";
                  }
                  for (const std::wstring& line : reported) {
                      if (!found.count(line)) {
                          return "a line reported written is missing: " +
                                 platform::WideToUtf8(line.data(), line.size());
                      }
                  }
                  const std::string err = ReadBytes(errors.file("stderr.txt"));
                  const std::string print =
                      "Log::WriteOutLog(const wchar_t*) fails. "
                      "ErrMsg:FileStream::Write(void *, zint)#fwrite fails.. ErrNum:-1\n";
                  if (err.find(print) != 0) {
                      return "unexpected failure print: " + err.substr(0, 200);
                  }
                  return "";
              }));
}

// Four processes share one log: a line that meets another process's lock waits
// for it instead of being dropped.
TEST(LogFaults, FourProcessesLoseNoLine)
{
    constexpr int kProcesses = 4;
    constexpr int kLines = 2000;
    TempDir dir;
    EXPECT_TRUE(RunTogether(kProcesses, [&](int p) {
        ZT::Log::SetLogName(dir.wpath() + L"/app");
        ZT::Log::SetTimeStamp(false);
        int lost = 0;
        for (int i = 0; i < kLines; ++i) {
            const std::wstring line = L"p" + std::to_wstring(p) + L" n" + std::to_wstring(i);
            lost += ZT::Log::WriteOutLog(line.c_str()) ? 0 : 1;
        }
        return lost > 0 ? 1 : 0;
    })) << "a writer reported a lost line";
    std::multiset<std::wstring> found;
    for (const std::wstring& line : LogLines(DecodedFile(dir.file("app.out")))) {
        found.insert(line);
    }
    EXPECT_EQ(static_cast<std::size_t>(kProcesses * kLines), found.size());
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kLines; ++i) {
            const std::wstring line = L"p" + std::to_wstring(p) + L" n" + std::to_wstring(i);
            ASSERT_EQ(1u, found.count(line)) << platform::WideToUtf8(line.data(), line.size());
        }
    }
}

// Processes that all find a file missing each create it at once: none may empty
// what another has just appended, and the mark stands once, at the start.
TEST(LogFaults, ProcessesThatFindTheFileMissingKeepEachOthersLines)
{
    constexpr int kProcesses = 8;
    constexpr int kRounds = 40;
    TempDir dir;
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring path = dir.wpath() + L"/round" + std::to_wstring(round) + L".txt";
        EXPECT_TRUE(RunTogether(kProcesses, [&](int p) {
            ZT::File file(ZT::FilePath(path.c_str()));
            return file.AppendAllLines({L"p" + std::to_wstring(p)}, true, FILE_ENCODING_UTF16LE) ? 0 : 1;
        })) << "a writer failed";
        std::wstring text = DecodedFile(dir.file("round" + std::to_string(round) + ".txt"));
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(L'\xFEFF', text[0]) << "no mark at the start, round " << round;
        text.erase(0, 1);
        ASSERT_EQ(std::wstring::npos, text.find(L'\xFEFF')) << "a mark inside the file, round " << round;
        std::multiset<std::wstring> found;
        for (const std::wstring& line : LogLines(text)) {
            found.insert(line);
        }
        for (int p = 0; p < kProcesses; ++p) {
            ASSERT_EQ(1u, found.count(L"p" + std::to_wstring(p))) << "process " << p << ", round " << round;
        }
    }
}

// Processes that rotate one log find copies already moved or deleted by the
// others: that rotation was done, and neither stream hears of it.
TEST(LogFaults, ProcessesRotatingOneLogPrintNothing)
{
    constexpr int kProcesses = 6;
    constexpr int kLines = 1500;
    for (const std::uint32_t stages : {2u, 0u}) {
        TempDir dir;
        EXPECT_TRUE(RunTogether(
            kProcesses,
            [&](int p) {
                // Both standard streams into a file of this process.
                const std::string printed = dir.file("printed" + std::to_string(p));
                const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) {
                    return 2;
                }
                ZT::Log::SetLogName(dir.wpath() + L"/app");
                ZT::Log::SetTimeStamp(false);
                ZT::Log::SetMaxSize(600); // a size test every 20 lines finds it large most times
                ZT::Log::SetStageCount(stages);
                int lost = 0;
                for (int i = 0; i < kLines; ++i) {
                    const std::wstring line = L"p" + std::to_wstring(p) + L" n" + std::to_wstring(i);
                    lost += ZT::Log::WriteOutLog(line.c_str()) ? 0 : 1;
                }
                return lost > 0 ? 1 : 0;
            }))
            << "a writer reported a lost line, stage count " << stages;
        for (int p = 0; p < kProcesses; ++p) {
            EXPECT_EQ("", ReadBytes(dir.file("printed" + std::to_string(p))))
                << "process " << p << ", stage count " << stages;
        }
    }
}

namespace {

std::string Utf16(const std::wstring& text)
{
    return platform::WideToUtf16Le(text.data(), text.size());
}

std::string AppendBytes(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return written ? "" : "cannot append to " + path;
}

} // namespace

// A writer killed mid-line leaves the log's last line cut, on any byte. The next
// line written ends it first: the cut line stays one line (a cut UTF-16 unit is
// completed with a zero byte) and the new line is whole. A log that ends with
// its line end, or holds only its mark, gets nothing more.
TEST(LogFaults, ACutLastLineIsEndedBeforeTheNextLine)
{
    const std::string kMark16("\xFF\xFE", 2);
    const std::string kMark8("\xEF\xBB\xBF", 3);
    struct Case
    {
        const char* name;
        int code;
        std::string before; // the log's bytes before each of two lines is written
        std::string after;  // the log after both
        bool atStartOnly;   // a mark is added before the first line only
    };
    const Case cases[] = {
        {"clean", 2, Utf16(L"x\r\n"), Utf16(L"x\r\na\r\nx\r\nb\r\n"), false},
        {"mark only", 2, kMark16, kMark16 + Utf16(L"a\r\nb\r\n"), true},
        {"cut between units", 2, Utf16(L"xy"), Utf16(L"xy\r\na\r\nxy\r\nb\r\n"), false},
        {"cut inside a unit", 2, Utf16(L"xy").substr(0, 3),
         Utf16(L"x") + std::string("y\0", 2) + Utf16(L"\r\na\r\n") + Utf16(L"x") + std::string("y\0", 2) +
             Utf16(L"\r\nb\r\n"),
         false},
        {"cut inside the line end", 2, Utf16(L"x\r"), Utf16(L"x\r\r\na\r\nx\r\r\nb\r\n"), false},
        // The zero byte alone completes the line end.
        {"cut in the last unit of the line end", 2, Utf16(L"x\r\n").substr(0, 5),
         Utf16(L"x\r\na\r\nx\r\nb\r\n"), false},
        {"utf-8 clean", 1, "x\r\n", "x\r\na\r\nx\r\nb\r\n", false},
        {"utf-8 mark only", 1, kMark8, kMark8 + "a\r\nb\r\n", true},
        {"utf-8 cut", 1, "xy", "xy\r\na\r\nxy\r\nb\r\n", false},
        {"ansi cut", 0, "xy\r", "xy\r\r\na\r\nxy\r\r\nb\r\n", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ZT::Log::SetLogName(dir.wpath() + L"/app");
                      ZT::Log::SetTimeStamp(false);
                      ZT::Log::SetEncoding(c.code);
                      const std::string out = dir.file("app.out");
                      testing_support::WriteBytes(out, c.before);
                      // The first line of a process makes a size test, the second none.
                      if (!ZT::Log::WriteOutLog(L"a")) {
                          return "the first line failed";
                      }
                      const std::string appended = c.atStartOnly ? "" : AppendBytes(out, c.before);
                      if (!appended.empty()) {
                          return appended;
                      }
                      if (!ZT::Log::WriteOutLog(L"b")) {
                          return "the second line failed";
                      }
                      const std::string bytes = ReadBytes(out);
                      return bytes == c.after ? "" : "got " + testing_support::Hex(bytes);
                  }))
            << c.name;
    }
}

// kill -9 of a process in the middle of its 1 MiB lines, at a different moment
// each round: the line written next is always whole and the log stays on whole
// UTF-16 units, whether the kill cut a line or fell between two.
TEST(LogFaults, AKilledWriterNeverGluesTheNextLine)
{
    constexpr int kRounds = 16;
    constexpr int kBigLines = 4;
    const std::wstring big(1 << 20, L'k');
    int cut = 0;
    for (int round = 0; round < kRounds; ++round) {
        TempDir dir;
        const std::string out = dir.file("app.out");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ZT::Log::SetLogName(dir.wpath() + L"/app");
            ZT::Log::SetTimeStamp(false);
            ZT::Log::SetMaxSize(0xFFFFFFFFu);
            for (int i = 0; i < kBigLines; ++i) {
                ZT::Log::WriteOutLog(big.c_str());
            }
            ::pause(); // until killed
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        // Once the first line has been created, later each round.
        struct stat st;
        for (int i = 0; i < 5000 && (::stat(out.c_str(), &st) != 0 || st.st_size == 0); ++i) {
            ::usleep(200);
        }
        ::usleep(static_cast<useconds_t>(round * 150));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        cut += ReadBytes(out).size() % (2 * (big.size() + 2)) != 0 ? 1 : 0;
        const std::wstring line = L"after " + std::to_wstring(round);
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ZT::Log::SetLogName(dir.wpath() + L"/app");
                      ZT::Log::SetTimeStamp(false);
                      ZT::Log::SetMaxSize(0xFFFFFFFFu);
                      return ZT::Log::WriteOutLog(line.c_str()) ? "" : "not written";
                  }));
        ASSERT_EQ(0u, ReadBytes(out).size() % 2) << "round " << round;
        const std::vector<std::wstring> lines = LogLines(DecodedFile(out));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(line, lines.back()) << "round " << round;
        for (const std::wstring& l : lines) {
            ASSERT_TRUE(l == line || l.find_first_not_of(L'k') == std::wstring::npos)
                << "round " << round << ": a line glued onto another";
        }
    }
    // How many rounds cut a line depends on the machine; each round above must hold either way.
    RecordProperty("rounds_that_cut_a_line", cut);
}

// A log its writer may append to but not read is still appended to: its last
// bytes go unchecked, and the line is written and reported written.
TEST(LogFaults, AWriteOnlyLogIsAppendedUnchecked)
{
    TempDir dir;
    const std::string out = dir.file("app.out");
    testing_support::WriteBytes(out, Utf16(L"xy"));
    ::chmod(out.c_str(), 0222);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ("", RunInChild([&]() -> std::string {
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                      return "cannot drop root";
                  }
                  ZT::Log::SetLogName(dir.wpath() + L"/app");
                  ZT::Log::SetTimeStamp(false);
                  return ZT::Log::WriteOutLog(L"b") ? "" : "the line was not written";
              }));
    ::chmod(out.c_str(), 0644);
    EXPECT_EQ(Utf16(L"xyb\r\n"), ReadBytes(out));
}

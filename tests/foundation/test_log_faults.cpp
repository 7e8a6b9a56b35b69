// The synchronous writer under faults: a full disk and rival processes on one log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/log.h"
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

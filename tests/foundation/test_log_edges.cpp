// Logs at the edges of a process's life: a thread's and the process's end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/log.h"
#include "foundation/logstream.h"
#include "log_text.h"
#include "platform/textconv.h"
#include "probe.h"
#include "support/child_process.h"
#include "temp_dir.h"

using testing_support::DecodedFile;
using testing_support::LogLines;
using testing_support::Narrow;
using testing_support::ReadBytes;
using testing_support::RunInChild;
using testing_support::TempDir;

namespace {

// How often each message of the probe's "edges" scenario ends a line of the log.
std::map<std::wstring, int> MessagesOf(const std::wstring& text)
{
    std::map<std::wstring, int> found;
    for (const std::wstring& line : LogLines(text)) {
        const std::size_t end = line.rfind(L"> ");
        if (end != std::wstring::npos) {
            ++found[line.substr(end + 2)];
        }
    }
    return found;
}

} // namespace

// A line logged from a thread-local destructor (of an object made before the
// thread's first line), from an exit handler or from a static destructor made
// before the first line finds the log path's per-thread and static state gone
// or going: it is written whole, in both modes. In the asynchronous mode the
// exit handler and the static destructor run after the exit flush: their lines
// are written by the thread that logs them.
TEST(LogEdges, LinesFromTheEndOfThreadsAndOfTheProcessAreWritten)
{
    struct Case
    {
        const char* mode;
        int code;
    };
    const Case cases[] = {{"sync", 2}, {"sync", 1}, {"async", 2}, {"async", 1}};
    for (const Case& c : cases) {
        TempDir dir;
        int status = -1;
        testing_support::RunProgram(testing_support::ProbePath(),
                                    {"edges", dir.file("app"), c.mode, std::to_string(c.code)}, nullptr,
                                    &status);
        const std::string what = std::string(c.mode) + ", code " + std::to_string(c.code);
        EXPECT_EQ(0, status) << what;
        const std::string bytes = ReadBytes(dir.file("app.out"));
        const std::wstring text = c.code == 2 ? platform::Utf16LeToWide(bytes.data(), bytes.size())
                                              : platform::Utf8ToWide(bytes.data(), bytes.size());
        std::map<std::wstring, int> expected = {
            {L"first", 1}, {L"thread-local", 1}, {L"main thread-local", 1}, {L"atexit", 1}, {L"static", 1}};
        for (int i = 0; i < 20; ++i) {
            expected[L"thread " + std::to_wstring(i)] = 2;
        }
        EXPECT_EQ(expected, MessagesOf(text)) << what << ":\n" << Narrow(text);
    }
}

namespace {

// A forked child that hangs is killed by its alarm: a failure, not a stuck run.
constexpr unsigned kForkedChildSeconds = 10;

// Threads that log without pause until they are stopped.
class BusyLoggers
{
public:
    explicit BusyLoggers(int count)
    {
        for (int t = 0; t < count; ++t) {
            m_threads.emplace_back([this, t] {
                for (int i = 0; !m_stop.load(); ++i) {
                    ZT_LOG_ERROR("Edges::Busy") << "busy " << t << " " << i;
                    // Short pauses keep the log, and the lines waiting for the
                    // worker, small; the threads still log in bursts at every fork.
                    if (i % 8 == 7) {
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                }
            });
        }
    }
    ~BusyLoggers()
    {
        m_stop.store(true);
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Forks while the busy threads log; each child logs one line and ends with
// end(). "" when every child ended by itself with status 0.
std::string ForkWhileOthersLog(int rounds, void (*end)())
{
    BusyLoggers busy(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(kForkedChildSeconds);
            ZT_LOG_ERROR("Edges::Child") << "child " << round;
            end();
            ::_exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) {
            return "fork failed";
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return "child " + std::to_string(round) +
                   (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? " hung" : " failed");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return "";
}

// How many lines of the log end with "> " + message.
int CountEndingWith(const std::wstring& text, const std::wstring& message)
{
    int count = 0;
    for (const std::wstring& line : LogLines(text)) {
        count += line.size() >= message.size() + 2 && line.compare(line.size() - message.size() - 2,
                                                                   std::wstring::npos, L"> " + message) == 0
                     ? 1
                     : 0;
    }
    return count;
}

void EndAtOnce() {}

} // namespace

// A fork while eight other threads log copies the writer's state as those
// threads hold it (the synchronous writer's lock, the asynchronous writer's
// combining flag): the child must still log and end.
TEST(LogEdges, AForkWhileOtherThreadsLogGivesAChildThatLogs)
{
    constexpr int kRounds = 20;
    for (const bool async : {false, true}) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ZT::Log::SetLogName(dir.wpath() + L"/app");
                      ZT::Log::SetMaxSize(0xFFFFFFFFu); // no child's line is rotated away
                      ZT::LogStream::SetAsync(async);
                      const std::string result = ForkWhileOthersLog(kRounds, &EndAtOnce);
                      if (!result.empty()) {
                          return result;
                      }
                      const std::wstring text = DecodedFile(dir.file("app.out"));
                      for (int round = 0; round < kRounds; ++round) {
                          if (CountEndingWith(text, L"child " + std::to_wstring(round)) != 1) {
                              return "child " + std::to_string(round) + "'s line is not in the log once";
                          }
                      }
                      return "";
                  }))
            << (async ? "asynchronous" : "synchronous");
    }
}

namespace {

void EndWithExit()
{
    std::exit(0);
}

} // namespace

namespace {

// Set in a forked child of a threaded process: the leak sanitizer's exit check
// would report what the parent's other threads own (their thread-local caches
// are no roots in the child) and can block on an allocator lock one of them held.
std::atomic<bool> g_noLeakCheck{false};

} // namespace

extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off()
{
    return g_noLeakCheck.load() ? 1 : 0;
}

// A child forked from a process that logs asynchronously has no worker of its
// own: it writes its own lines as it logs them, whether it ends with exit or
// _exit, and never the lines its parent still holds in memory.
TEST(LogEdges, AForkedChildOfAnAsynchronousWriterWritesItsOwnLines)
{
    for (void (*end)() : {&EndAtOnce, &EndWithExit}) {
        TempDir dir;
        EXPECT_EQ(
            "", RunInChild([&]() -> std::string {
                ZT::Log::SetLogName(dir.wpath() + L"/app");
                ZT::LogStream::SetAsync(true);
                // The worker is started and idle before the fork: a thread inside the
                // allocator at the fork leaves the child a held allocator lock under
                // the address sanitizer, whose exit-time leak check then never ends.
                ZT_LOG_ERROR("Edges::Parent") << "warm up";
                ZT::LogStream::FlushAsync();
                for (int i = 0;
                     i < 2000 && CountEndingWith(DecodedFile(dir.file("app.out")), L"warm up") == 0; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                ZT_LOG_ERROR("Edges::Parent") << "parent before";
                const pid_t child = ::fork();
                if (child == 0) {
                    ::alarm(kForkedChildSeconds);
                    ZT_LOG_ERROR("Edges::Child") << "child a";
                    ZT_LOG_ERROR("Edges::Child") << "child b";
                    g_noLeakCheck.store(true);
                    end();
                    ::_exit(0);
                }
                int status = 0;
                if (child < 0 || ::waitpid(child, &status, 0) != child || status != 0) {
                    return "the child failed";
                }
                ZT_LOG_ERROR("Edges::Parent") << "parent after";
                ZT::LogStream::FlushAsync();
                std::wstring text;
                for (int i = 0; i < 2000 && CountEndingWith(text, L"parent after") == 0; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    text = DecodedFile(dir.file("app.out"));
                }
                for (const wchar_t* line : {L"parent before", L"parent after", L"child a", L"child b"}) {
                    if (CountEndingWith(text, line) != 1) {
                        return "\"" + Narrow(line) + "\" is not in the log once: " + Narrow(text);
                    }
                }
                return "";
            }));
    }
}

namespace {

bool SigPipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

// A process whose standard error is a pipe without a reader (its output piped
// into "head", which has ended) is not killed when a writer prints a failure:
// the write's SIGPIPE is taken back, the disposition and the signal mask stay as
// they were, and a SIGPIPE that was already pending stays pending.
TEST(LogEdges, AFailurePrintedToAPipeWithoutReaderEndsNothing)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  int fds[2];
                  if (::pipe(fds) != 0 || ::dup2(fds[1], 2) < 0) {
                      return "no pipe";
                  }
                  ::close(fds[0]);
                  ::close(fds[1]);
                  ::signal(SIGPIPE, SIG_DFL);
                  ZT::Log::WriteOutLog(nullptr); // prints "Invalid Parameters." on the standard error
                  struct sigaction action;
                  ::sigaction(SIGPIPE, nullptr, &action);
                  if (action.sa_handler != SIG_DFL) {
                      return "the disposition of SIGPIPE was changed";
                  }
                  sigset_t mask;
                  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
                  if (sigismember(&mask, SIGPIPE) == 1) {
                      return "SIGPIPE was left blocked";
                  }
                  if (SigPipePending()) {
                      return "a SIGPIPE was left pending";
                  }
                  // One of the process's own, pending while blocked, is not taken.
                  sigset_t pipe;
                  sigemptyset(&pipe);
                  sigaddset(&pipe, SIGPIPE);
                  ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                  ::raise(SIGPIPE);
                  ZT::Log::WriteOutLog(nullptr);
                  if (!SigPipePending()) {
                      return "the process's own pending SIGPIPE was taken";
                  }
                  ::signal(SIGPIPE, SIG_IGN); // discards it
                  return "";
              }));
}

namespace {

// Points the standard error at a file of the test's.
bool CaptureStdErr(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool done = fd >= 0 && ::dup2(fd, 2) >= 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return done;
}

} // namespace

// A FIFO in the log's place swallowed small lines and blocked the writer, with
// its lock held, on a line larger than the pipe holds. It is refused at once,
// as a log held by another writer is: the line is reported lost with 13.
TEST(LogEdges, ALogThatIsNotARegularFileIsRefusedAtOnce)
{
    for (const std::size_t length : {std::size_t(10), std::size_t(80 * 1024)}) {
        TempDir dir;
        ASSERT_EQ(0, ::mkfifo(dir.file("app.out").c_str(), 0600));
        EXPECT_EQ("",
                  testing_support::RunInChildWithin(
                      std::chrono::seconds(3),
                      [&]() -> std::string {
                          if (!CaptureStdErr(dir.file("stderr.txt"))) {
                              return "cannot capture the standard error";
                          }
                          ZT::Log::SetLogName(dir.wpath() + L"/app");
                          if (ZT::Log::WriteOutLog(std::wstring(length, L'f').c_str())) {
                              return "a line into a FIFO was reported written";
                          }
                          const std::string expected =
                              "Log::WriteOutLog(const wchar_t*) fails. ErrMsg:FileStream::FileStream(const "
                              "FilePath, const ENUM_FILE_ACCESS)#_wfopen_s " +
                              dir.file("app.out") + " fails.. ErrNum:13\n";
                          const std::string printed = ReadBytes(dir.file("stderr.txt"));
                          return printed == expected ? "" : "unexpected failure print: " + printed;
                      }))
            << length << " characters";
    }
}

// Files the writers create are their owner's only, whatever the umask: a log
// traces the paths a user picked, and another user's lock would stall it.
TEST(LogEdges, NewLogFilesAreTheOwnersOnly)
{
    struct Case
    {
        const char* name;
        bool (*write)(const std::wstring& path);
    };
    const Case cases[] = {
        {"a log's first line",
         [](const std::wstring& path) {
             ZT::Log::SetLogName(path);
             return ZT::Log::WriteOutLog(L"line");
         }},
        {"an append to a missing file",
         [](const std::wstring& path) {
             ZT::File file(ZT::FilePath((path + L".out").c_str()));
             return file.AppendAllLines({L"line"}, true, FILE_ENCODING_UTF16LE);
         }},
        {"a file written from the start",
         [](const std::wstring& path) {
             ZT::File file(ZT::FilePath((path + L".out").c_str()));
             return file.WriteAllLines({L"line"}, true, FILE_ENCODING_UTF16LE);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        EXPECT_EQ("", RunInChild([&]() -> std::string {
                      ::umask(0);
                      if (!c.write(dir.wpath() + L"/app")) {
                          return "not written";
                      }
                      struct stat st;
                      if (::stat(dir.file("app.out").c_str(), &st) != 0) {
                          return "no file";
                      }
                      return (st.st_mode & 0777) == 0600 ? "" : "mode " + std::to_string(st.st_mode & 0777);
                  }))
            << c.name;
    }
}

namespace {

// Whether the process holds a descriptor of path (a deleted file's is no longer one).
bool IsOpenIn(pid_t pid, const std::string& path)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (!fds) {
        return false;
    }
    bool found = false;
    while (dirent* entry = ::readdir(fds)) {
        char target[4096];
        const ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        found = found || (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path);
    }
    ::closedir(fds);
    return found;
}

// True once the process holds a descriptor of path (polled for a few seconds).
bool WaitUntilOpenIn(pid_t pid, const std::string& path)
{
    for (int i = 0; i < 5000; ++i) {
        if (IsOpenIn(pid, path)) {
            return true;
        }
        ::usleep(1000);
    }
    return false;
}

} // namespace

// With the stage count 0 another process rotates the log by deleting it. A
// writer that opened the file before that and took its lock after must not
// write into the deleted file (and report the line written): it opens the log
// again by its name.
TEST(LogEdges, AWriterWhoseLogWasDeletedUnderItWritesIntoTheNewLog)
{
    TempDir dir;
    const std::string out = dir.file("app.out");
    testing_support::WriteBytes(out, platform::WideToUtf16Le(L"old\r\n", 5));
    const int held = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(0, ::flock(held, LOCK_EX)) << "the rotating process's lock";
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kForkedChildSeconds);
        ::close(held); // the parent's copy keeps the lock
        ::close(ready[0]);
        ::close(ready[1]); // from now on each descriptor of the log is the writer's own
        ZT::Log::SetLogName(dir.wpath() + L"/app");
        ZT::Log::SetTimeStamp(false);
        ::_exit(ZT::Log::WriteOutLog(L"after") ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ::close(ready[1]);
    char none;
    ASSERT_EQ(0, ::read(ready[0], &none, 1));
    ::close(ready[0]);
    const bool opened = WaitUntilOpenIn(child, out);
    // The rotation: the file is deleted, then its lock given up.
    ::unlink(out.c_str());
    ::close(held);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(opened) << "the writer never opened the log";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the line was not reported written";
    EXPECT_EQ(platform::WideToUtf16Le(L"after\r\n", 7), ReadBytes(out))
        << "the line reported written is not in the log";
}

// A log that another process keeps deleting between each open and its lock is
// given up after a bounded number of opens: the line is reported not written
// (and the failure printed) instead of the writer chasing the name for ever.
TEST(LogEdges, AWriterWhoseLogIsDeletedUnderItAgainAndAgainGivesUp)
{
    TempDir dir;
    const std::string out = dir.file("app.out");
    const std::string errors = dir.file("errors.txt");
    testing_support::WriteBytes(out, platform::WideToUtf16Le(L"old\r\n", 5));
    int held = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(0, ::flock(held, LOCK_EX)) << "the rotating process's lock";
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kForkedChildSeconds);
        ::close(held); // the parent's copy keeps the lock
        const int printed = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(printed, 2);
        ZT::Log::SetLogName(dir.wpath() + L"/app");
        ZT::Log::SetTimeStamp(false);
        ::_exit(ZT::Log::WriteOutLog(L"after") ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // Each time the writer has the log open (and waits for its lock), a new file
    // locked by this process takes its name and the old one is let go.
    constexpr int kMostRotations = 400;
    int rotations = 0;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && rotations < kMostRotations) {
        if (!IsOpenIn(child, out)) {
            ::usleep(200);
            continue;
        }
        const std::string next = dir.file("next");
        const int made = ::open(next.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(0, ::flock(made, LOCK_EX));
        ASSERT_EQ(0, ::rename(next.c_str(), out.c_str()));
        ::close(held);
        held = made;
        ++rotations;
    }
    ::close(held);
    if (ended == 0) {
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
    }
    EXPECT_LT(rotations, kMostRotations) << "the writer never gave up";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the line was reported written";
    EXPECT_EQ(std::string(), ReadBytes(out)) << "a line went into the last log";
    EXPECT_NE(std::string::npos, ReadBytes(errors).find("fails")) << ReadBytes(errors);
}

// A process started with its standard error closed gets the log's descriptor
// there if nothing else takes it: what another part of the process prints to
// its standard error while a line is written would go into the log. Printed
// from the second line on, so that the first line's open has taken the number.
TEST(LogEdges, WithStandardErrorClosedWhatIsPrintedThereStaysOutOfTheLog)
{
    constexpr std::size_t kLines = 1000;
    TempDir dir;
    const std::string out = dir.file("app.out");
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(kForkedChildSeconds);
        ::close(2);
        ZT::Log::SetLogName(dir.wpath() + L"/app");
        ZT::Log::SetTimeStamp(false);
        bool written = ZT::Log::WriteOutLog(L"line");
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::thread printer([&started, &done] {
            while (!done.load()) {
                static_cast<void>(::write(2, "stray", 5));
                started.store(true);
            }
        });
        while (!started.load()) {
            std::this_thread::yield();
        }
        for (std::size_t i = 1; i < kLines; ++i) {
            written = ZT::Log::WriteOutLog(L"line") && written;
        }
        done.store(true);
        printer.join();
        ::_exit(written ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string bytes = ReadBytes(out);
    EXPECT_EQ(std::string::npos, bytes.find("stray")) << "the log took what was printed to standard error";
    EXPECT_EQ(kLines, LogLines(DecodedFile(out)).size());
}

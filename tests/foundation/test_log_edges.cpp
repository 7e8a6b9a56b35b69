// Logs at the edges of a process's life: a thread's and the process's end.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
// or going: it is written whole.
TEST(LogEdges, LinesFromTheEndOfThreadsAndOfTheProcessAreWritten)
{
    struct Case
    {
        const char* mode;
        int code;
    };
    const Case cases[] = {{"sync", 2}, {"sync", 1}};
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
                      if (!result.empty() || async) {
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

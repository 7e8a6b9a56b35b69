// Logs at the edges of a process's life: a thread's and the process's end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "log_text.h"
#include "platform/textconv.h"
#include "probe.h"
#include "temp_dir.h"

using testing_support::LogLines;
using testing_support::Narrow;
using testing_support::ReadBytes;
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

// Runs one foundation operation in a process of its own and prints what came out,
// for tests that need a fresh process, another executable path or another locale.
//   foundation_probe path <text>        the absolute path, or the exception
//   foundation_probe mbcs <file> <hex>  MbcsEncoder of the code points into <file>; prints the count
//   foundation_probe log <text>         logs the text at ERROR with the defaults ("./Log" beside
//                                       the executable); prints the executable's path
//   foundation_probe edges <base> <sync|async> <code>
//                                       logs into <base> with encoding <code>, also from a thread's
//                                       and the main thread's thread-local destructors, an exit
//                                       handler and a static destructor, each made before the
//                                       first line: "static", "atexit", "main thread-local",
//                                       "thread-local", and "first" and "thread <n>" from the sites
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "foundation/encoder.h"
#include "foundation/exception.h"
#include "foundation/filepath.h"
#include "foundation/filestream.h"
#include "foundation/log.h"
#include "foundation/logstream.h"
#include "platform/exepath.h"
#include "platform/textconv.h"

namespace {

void Print(const std::wstring& text)
{
    const std::string bytes = platform::WideToUtf8(text.data(), text.size());
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// Logs its text when it is destroyed.
struct LogsWhenDestroyed
{
    const char* text = nullptr;
    ~LogsWhenDestroyed()
    {
        if (text) {
            ZT_LOG_ERROR("Probe::Destructor") << text;
        }
    }
};

thread_local LogsWhenDestroyed t_logsAtThreadEnd;

void LogAtExit()
{
    ZT_LOG_ERROR("Probe::AtExit") << "atexit";
}

// Everything that logs at the end is made before the first line, so it is
// destroyed after the log path's own per-thread and static state.
int LogAtTheEdges(const std::wstring& base, bool async, int code)
{
    static LogsWhenDestroyed s_static;
    s_static.text = "static";
    std::atexit(&LogAtExit);
    t_logsAtThreadEnd.text = "main thread-local";
    ZT::Log::SetLogName(base);
    ZT::Log::SetEncoding(code);
    ZT::LogStream::SetAsync(async);
    ZT_LOG_ERROR("Probe::Edges") << "first";
    std::thread thread([] {
        t_logsAtThreadEnd.text = "thread-local";
        for (int i = 0; i < 20; ++i) {
            ZT_LOG_ERROR("Probe::Thread") << "thread " << i;
            ZT_LOG_WARN("Probe::ThreadToo") << "thread " << i;
        }
    });
    thread.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    const std::string command = argv[1];
    const std::wstring argument = platform::Utf8ToWide(argv[2], std::string(argv[2]).size());
    try {
        if (command == "path") {
            Print(ZT::FilePath(argument.c_str()).GetFullPath());
            return 0;
        }
        if (command == "log") {
            ZT_LOG_ERROR("Probe::Log") << argument;
            std::wstring exe;
            platform::GetExecutablePath(&exe);
            const std::string bytes = platform::WideToFileName(exe);
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            return 0;
        }
        if (command == "edges" && argc >= 5) {
            return LogAtTheEdges(argument, std::string(argv[3]) == "async", std::atoi(argv[4]));
        }
        if (command == "mbcs" && argc >= 4) {
            std::wstring text;
            for (int i = 3; i < argc; ++i) {
                text.push_back(static_cast<wchar_t>(std::strtoul(argv[i], nullptr, 16)));
            }
            ZT::FileStream stream(ZT::FilePath(argument.c_str()), FILE_ACCESS_WRITE);
            ZT::MbcsEncoder encoder(&stream);
            Print(std::to_wstring(encoder.Write(text.data(), text.size())));
            return 0;
        }
    } catch (ZT::SystemException& e) {
        Print(std::wstring(L"SystemException:") + e.GetErrMsg() + L":" + std::to_wstring(e.GetErrNum()));
        return 1;
    } catch (ZT::Error& e) {
        Print(std::wstring(L"Error:") + e.GetErrMsg());
        return 1;
    }
    return 2;
}

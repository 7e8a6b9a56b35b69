// Synchronous log lines per second, beside two floors measured in the same run
// with the same prepared UTF-16LE bytes: a loop doing exactly the system calls
// the writer's rules need per line (the existence test for the mark, open, the
// sharing lock, write, close), and the stdio loop of open, append, close.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_folder.h"
#include "foundation/log.h"
#include "platform/textconv.h"

namespace {

const std::wstring kMessage = L"[TRACE] <cfolvanewidget.cpp> <CFolvaneWidget::loadChildren> <line:321> "
                              L"listed 42 entries of /home/user/data";

std::string BenchFolder()
{
    return bench_support::BenchFolder("/tmp/zt-log-bench-XXXXXX");
}

void ConfigureWriter()
{
    bench_support::PointLogInto(BenchFolder());
    ZT::Log::SetMaxSize(0xFFFFFFFFu); // no rotation inside the measurement
}

void BM_SyncWriter(benchmark::State& state)
{
    ConfigureWriter();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZT::Log::WriteOutLog(kMessage.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same bytes the writer produces (a prefix of the same length, the message, CR LF).
std::string LineBytes()
{
    const std::wstring line = L"[2026-12-27 14:5:3.42][12345:12345] " + kMessage + L"\r\n";
    return platform::WideToUtf16Le(line.data(), line.size());
}

void BM_FloorSystemCalls(benchmark::State& state)
{
    const std::string bytes = LineBytes();
    const std::string path = BenchFolder() + "/syscalls" + std::to_string(state.thread_index()) + ".out";
    for (auto _ : state) {
        struct stat st;
        benchmark::DoNotOptimize(::stat(path.c_str(), &st));
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        ::flock(fd, LOCK_EX | LOCK_NB);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FloorOpenAppendClose(benchmark::State& state)
{
    const std::string bytes = LineBytes();
    const std::string path = BenchFolder() + "/floor.out";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "ab+");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FloorSystemCalls)->Threads(1)->UseRealTime();
BENCHMARK(BM_FloorOpenAppendClose)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SyncWriter)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();

// Log lines per second through the log record, from 1, 4 and 8 threads, in the
// asynchronous mode beside the synchronous writer in the same run, and beside a
// floor: the same line's UTF-16LE bytes written to /dev/shm in 800 kB write()
// calls, as the worker writes its buffers. The asynchronous figures time the
// logging threads only; log_race_bench times until every line is in the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "bench_folder.h"
#include "foundation/log.h"
#include "foundation/logstream.h"
#include "platform/textconv.h"

namespace {

std::string BenchFolder()
{
    return bench_support::BenchFolder("/tmp/zt-logasync-bench-XXXXXX");
}

void ConfigureWriter()
{
    bench_support::PointLogInto(BenchFolder());
}

std::uintmax_t LogSize()
{
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(BenchFolder() + "/bench.out", ignored);
    return ignored ? 0 : size;
}

// Lets the worker write what the run queued, so that the next run starts even.
void DrainWorker()
{
    ZT::LogStream::FlushAsync();
    std::uintmax_t last = LogSize();
    for (int stable = 0; stable < 20;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::uintmax_t now = LogSize();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
}

void LogLines(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        ZT_LOG_TRACE("CFolvaneWidget::loadChildren") << "listed " << ++n << " entries of /home/user/data";
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SyncLines(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        ConfigureWriter();
        ZT::LogStream::SetAsync(false);
    }
    LogLines(state);
}

void BM_AsyncLines(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        ConfigureWriter();
        ZT::LogStream::SetAsync(true);
    }
    LogLines(state);
    // Outside the timed loop.
    if (state.thread_index() == 0) {
        DrainWorker();
        ZT::LogStream::SetAsync(false);
    }
}

// The bytes of one line as the writer's file gets them.
std::string LineBytes()
{
    const std::wstring line =
        L"[2026-12-27 14:5:3.42][12345:12345] [TRACE] <logasync_bench.cpp> "
        L"<CFolvaneWidget::loadChildren> <line:50> listed 123456 entries of /home/user/data\r\n";
    return platform::WideToUtf16Le(line.data(), line.size());
}

void BM_FloorShmWrite(benchmark::State& state)
{
    const std::string line = LineBytes();
    std::string chunk;
    while (chunk.size() + line.size() <= 800000) {
        chunk += line;
    }
    const std::string shm = "/dev/shm/zt-logasync-floor-" + std::to_string(::getpid());
    const int fd = ::open(shm.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    std::size_t pending = 0;
    std::size_t held = 0;
    for (auto _ : state) {
        pending += line.size();
        if (pending >= chunk.size()) {
            benchmark::DoNotOptimize(::write(fd, chunk.data(), chunk.size()));
            pending = 0;
            // Memory is shared: the file is emptied every 64 MB, outside the clock.
            if ((held += chunk.size()) >= (64u << 20)) {
                state.PauseTiming();
                benchmark::DoNotOptimize(::ftruncate(fd, 0));
                held = 0;
                state.ResumeTiming();
            }
        }
    }
    ::close(fd);
    ::unlink(shm.c_str());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FloorShmWrite)->Threads(1)->UseRealTime();
BENCHMARK(BM_SyncLines)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_AsyncLines)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();

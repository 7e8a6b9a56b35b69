// Log lines per second through the log record, from 1, 4 and 8 threads, in the
// asynchronous mode beside the synchronous writer in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_folder.h"
#include "foundation/log.h"
#include "foundation/logstream.h"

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

} // namespace

BENCHMARK(BM_SyncLines)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_AsyncLines)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();

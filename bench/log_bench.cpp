// Synchronous log lines per second, beside a floor measured in the same run:
// a loop that opens the file, appends the same UTF-16LE bytes and closes it,
// once per line, as the writer's design does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
void BM_FloorOpenAppendClose(benchmark::State& state)
{
    const std::wstring line = L"[2026-12-27 14:5:3.42][12345:12345] " + kMessage + L"\r\n";
    const std::string bytes = platform::WideToUtf16Le(line.data(), line.size());
    const std::string path = BenchFolder() + "/floor.out";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "ab+");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_FloorOpenAppendClose)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SyncWriter)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();

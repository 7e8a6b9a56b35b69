// Synchronous log lines per second, beside floors measured in the same run with
// the same prepared UTF-16LE bytes, in the same folder as the writer's log:
// - "writer calls": exactly the system calls the writer makes per line (strace -f
//   of this benchmark): open of the existing file for reading and appending (with
//   O_CREAT on each 20th line, the size test's open), the sharing lock, fstat (the
//   size, and whether the file still ends where the writer's last line ended it:
//   else a pread of its last 4 bytes looks for a line a killed writer cut), write,
//   close;
// - "no tail check": the fstat on each 20th line only, as the writer did before it
//   checked the last line;
// - "tail read": the writer calls and the pread, as when another process wrote
//   between two lines;
// - the stdio loop of open, append, close.
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// on a shared machine, and compare bests.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

enum class Tail
{
    kNoCheck,  // fstat on each 20th line
    kFstat,    // fstat on every line
    kFstatRead // and the pread of the last 4 bytes
};

// One line as the writer's system calls write it.
void FloorLine(const std::string& path, const std::string& bytes, int* counter, Tail tail)
{
    const bool sizeTest = ++*counter >= 20;
    if (sizeTest) {
        *counter = 0;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | (sizeTest ? O_CREAT : 0), 0666);
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct stat st;
    st.st_size = 0;
    if (sizeTest || tail != Tail::kNoCheck) {
        ::fstat(fd, &st);
    }
    if (tail == Tail::kFstatRead && st.st_size > 0) {
        char last[4];
        benchmark::DoNotOptimize(::pread(fd, last, sizeof last, st.st_size - 4));
    }
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::close(fd);
}

void FloorLoop(benchmark::State& state, const char* name, Tail tail)
{
    const std::string bytes = LineBytes();
    const std::string path = BenchFolder() + "/" + name + ".out";
    int counter = 19; // the first line makes the size test, as the writer's does
    FloorLine(path, bytes, &counter, tail);
    for (auto _ : state) {
        FloorLine(path, bytes, &counter, tail);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FloorWriterCalls(benchmark::State& state)
{
    FloorLoop(state, "writercalls", Tail::kFstat);
}

void BM_FloorNoTailCheck(benchmark::State& state)
{
    FloorLoop(state, "notailcheck", Tail::kNoCheck);
}

void BM_FloorTailRead(benchmark::State& state)
{
    FloorLoop(state, "tailread", Tail::kFstatRead);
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

BENCHMARK(BM_FloorWriterCalls)->Threads(1)->UseRealTime();
BENCHMARK(BM_FloorNoTailCheck)->Threads(1)->UseRealTime();
BENCHMARK(BM_FloorTailRead)->Threads(1)->UseRealTime();
BENCHMARK(BM_FloorOpenAppendClose)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SyncWriter)->Threads(1)->Threads(4)->UseRealTime();

BENCHMARK_MAIN();

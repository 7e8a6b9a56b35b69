// The asynchronous writer against spdlog's asynchronous logger (its default
// pool: 8,192 slots, one worker, blocking when full; a basic file sink), with
// the same line text from 1, 4, 8 and 16 threads. Each race is timed from the
// first line until every line is in its file (the writer released, spdlog shut
// down); then both files are read back and every line is counted: a missing or
// doubled line fails the run.
#include <benchmark/benchmark.h>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "foundation/logasync.h"
#include "foundation/logstream.h"
#include "platform/textconv.h"

namespace {

constexpr int kTotalLines = 960000;
constexpr const char* kMethod = "CFolvaneWidget::loadChildren";

std::string Folder()
{
    return bench_support::BenchFolder("/tmp/zt-log-race-XXXXXX");
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts every "listed <n> entries of /home/user/data t<thread>" line; true
// when each thread's lines 0 .. perThread - 1 are there exactly once.
template <typename Text> bool EveryLineOnce(const Text& text, int threads, int perThread, std::string* why)
{
    std::vector<std::vector<unsigned char>> seen(
        static_cast<std::size_t>(threads), std::vector<unsigned char>(static_cast<std::size_t>(perThread)));
    static const std::string marker = "listed ";
    std::size_t found = 0;
    for (std::size_t i = 0; i + marker.size() < text.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < marker.size() && match; ++k) {
            match = static_cast<char>(text[i + k]) == marker[k];
        }
        if (!match) {
            continue;
        }
        std::size_t p = i + marker.size();
        long n = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            n = n * 10 + (text[p++] - '0');
        }
        const std::string middle = " entries of /home/user/data t";
        for (std::size_t k = 0; k < middle.size() && p < text.size(); ++k, ++p) {
            if (static_cast<char>(text[p]) != middle[k]) {
                *why = "malformed line";
                return false;
            }
        }
        long t = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
            t = t * 10 + (text[p++] - '0');
        }
        if (t >= threads || n >= perThread ||
            seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(n)]++) {
            *why = "doubled or foreign line";
            return false;
        }
        ++found;
        i = p;
    }
    if (found != static_cast<std::size_t>(threads) * static_cast<std::size_t>(perThread)) {
        *why = "missing lines: " + std::to_string(found) + " of " + std::to_string(threads * perThread);
        return false;
    }
    return true;
}

template <typename Producer> double Race(int threads, Producer produce)
{
    const int perThread = kTotalLines / threads;
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([=] {
            for (int n = 0; n < perThread; ++n) {
                produce(t, n);
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::map<int, double> g_folvane; // lines per second by thread count
std::map<int, double> g_spdlog;

void Report(benchmark::State& state, double seconds, int lines, bool ok, const std::string& why,
            std::map<int, double>* rates)
{
    state.SetIterationTime(seconds);
    state.counters["lines_per_s"] = lines / seconds;
    (*rates)[static_cast<int>(state.range(0))] = lines / seconds;
    if (!ok) {
        state.SkipWithError(why.c_str());
        std::fprintf(stderr, "FAILED: %s\n", why.c_str());
        std::exit(1);
    }
}

void BM_Folvane(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int perThread = kTotalLines / threads;
    const std::string file = Folder() + "/race" + std::to_string(threads);
    for (auto _ : state) {
        std::filesystem::remove(file + ".out");
        ZT::Log::SetLogName(std::filesystem::path(file).wstring());
        ZT::Log::SetMaxSize(0xFFFFFFFFu);
        ZT::LogStream::SetAsync(true);
        const double seconds =
            Race(threads,
                 [](int t, int n) {
                     ZT_LOG_TRACE(kMethod) << "listed " << n << " entries of /home/user/data t" << t;
                 }) +
            [] {
                // Until every line is in the file: the worker writes what is queued and stops.
                const auto start = std::chrono::steady_clock::now();
                ZT::LogAsync::ReleaseInstance();
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }();
        ZT::LogStream::SetAsync(false);
        const std::string bytes = ReadAll(file + ".out");
        std::string why;
        const bool ok =
            EveryLineOnce(platform::Utf16LeToWide(bytes.data(), bytes.size()), threads, perThread, &why);
        Report(state, seconds, perThread * threads, ok, why, &g_folvane);
        std::filesystem::remove(file + ".out");
    }
}

void BM_Spdlog(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int perThread = kTotalLines / threads;
    const std::string file = Folder() + "/spdlog" + std::to_string(threads) + ".out";
    for (auto _ : state) {
        std::filesystem::remove(file);
        const auto start = std::chrono::steady_clock::now();
        spdlog::init_thread_pool(8192, 1);
        auto logger = spdlog::basic_logger_mt<spdlog::async_factory>("race", file, true);
        // The same prefix fields as the writer's line: time, process and thread id.
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e][%P:%t]%v");
        Race(threads, [&logger](int t, int n) {
            logger->info("[TRACE] <{}> <{}> <line:{}> listed {} entries of /home/user/data t{}",
                         "log_race.cpp", kMethod, __LINE__, n, t);
        });
        logger.reset();
        spdlog::shutdown(); // drains the queue, joins the worker, closes the file
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string why;
        const bool ok = EveryLineOnce(ReadAll(file), threads, perThread, &why);
        Report(state, seconds, perThread * threads, ok, why, &g_spdlog);
        std::filesystem::remove(file);
    }
}

} // namespace

BENCHMARK(BM_Folvane)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spdlog)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nthreads  folvane lines/s  spdlog lines/s  ratio\n");
    for (const auto& [threads, rate] : g_folvane) {
        const auto other = g_spdlog.find(threads);
        if (other != g_spdlog.end()) {
            std::printf("%7d  %15.0f  %14.0f  %5.2fx\n", threads, rate, other->second, rate / other->second);
        }
    }
    return 0;
}

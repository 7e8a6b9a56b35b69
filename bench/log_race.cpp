// The asynchronous writer against spdlog 1.10's asynchronous logger (one worker,
// a basic file sink), with the same line text from 1, 4, 8 and 16 threads, and
// beside a floor: writing the same number of bytes as our log holds to /dev/shm
// in 800 kB write() calls. Both logs are on /dev/shm too. spdlog runs twice:
// with its usual 8,192-slot queue, which blocks its producers when full, and
// with 1,048,576 slots, which never blocks here. Made fair as far as it goes:
// - the same record text: our record's header and message, after a prefix of the
//   same fields (time with milliseconds, process and thread id); the process id
//   is written into spdlog's pattern once, not fetched per message;
// - spdlog's thread pool and file, and our writer and its worker, are made before
//   the clock starts;
// - each race is timed from the first line until every line is in its file (our
//   writer released, spdlog shut down); then both files are read back and every
//   line is counted: a missing or doubled line fails the run;
// - the files' byte counts are printed: ours is UTF-16LE, about twice spdlog's UTF-8.
// Our writer also runs with the locale's charset (code 0; UTF-8 under the tests'
// locale), beside its UTF-16LE race: the worker must keep up in both, which the
// peak of the process's resident memory above its start shows (lines that the
// worker has not written yet wait in memory).
// The cases run in interleaved rounds (FOLVANE_RACE_ROUNDS, 5 by default) and the
// best of each is kept, for a machine that is shared.
#include <benchmark/benchmark.h>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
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
    return bench_support::BenchFolder("/dev/shm/zt-log-race-XXXXXX");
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

// Resident bytes of this process, from /proc/self/statm.
std::uintmax_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    std::uintmax_t pages = 0;
    std::uintmax_t resident = 0;
    in >> pages >> resident;
    return resident * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE));
}

// Samples the resident memory every millisecond while it lives; Peak() is the
// most seen above what the process held when it started.
class MemoryPeak
{
public:
    MemoryPeak()
        : m_start(ResidentBytes()), m_most(m_start), m_sampler([this] {
              while (!m_stop.load()) {
                  m_most = std::max(m_most.load(), ResidentBytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~MemoryPeak() { Stop(); }
    std::uintmax_t Peak()
    {
        Stop();
        return m_most.load() - m_start;
    }

private:
    void Stop()
    {
        m_stop.store(true);
        if (m_sampler.joinable()) {
            m_sampler.join();
        }
    }
    const std::uintmax_t m_start;
    std::atomic<std::uintmax_t> m_most;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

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

// Best lines per second, and the file's bytes, by case and thread count.
struct Result
{
    double rate = 0;
    std::uintmax_t bytes = 0;
    std::uintmax_t peak = 0; // least peak of resident memory over the rounds
};
std::map<std::string, std::map<int, Result>> g_results;
std::map<int, std::uintmax_t> g_ourBytes; // what the floor writes, by thread count

void Report(benchmark::State& state, const std::string& name, double seconds, int lines, std::uintmax_t bytes,
            bool ok, const std::string& why)
{
    state.SetIterationTime(seconds);
    state.counters["lines_per_s"] = lines / seconds;
    state.counters["bytes"] = static_cast<double>(bytes);
    Result& best = g_results[name][static_cast<int>(state.range(0))];
    best.rate = std::max(best.rate, lines / seconds);
    best.bytes = bytes;
    if (!ok) {
        state.SkipWithError(why.c_str());
        std::fprintf(stderr, "FAILED: %s\n", why.c_str());
        std::exit(1);
    }
}

// range(1): the log's encoding code, 2 (UTF-16LE, the default) or 0 (the locale's charset).
void BM_Folvane(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int code = static_cast<int>(state.range(1));
    const int perThread = kTotalLines / threads;
    const std::string file = Folder() + "/race" + std::to_string(threads) + "-" + std::to_string(code);
    for (auto _ : state) {
        std::filesystem::remove(file + ".out");
        ZT::Log::SetLogName(std::filesystem::path(file).wstring());
        ZT::Log::SetMaxSize(0xFFFFFFFFu);
        ZT::Log::SetEncoding(code);
        ZT::LogStream::SetAsync(true);
        ZT::LogAsync::GetInstance(); // the worker and its buffers, before the clock
        MemoryPeak memory;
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
        const std::uintmax_t peak = memory.Peak();
        ZT::LogStream::SetAsync(false);
        ZT::Log::SetEncoding(2);
        const std::string bytes = ReadAll(file + ".out");
        std::string why;
        const bool ok = EveryLineOnce(code == 2 ? platform::Utf16LeToWide(bytes.data(), bytes.size())
                                                : platform::LocaleToWide(bytes.data(), bytes.size()),
                                      threads, perThread, &why);
        if (code == 2) {
            g_ourBytes[threads] = bytes.size();
        }
        const std::string name = code == 2 ? "folvane" : "folvane code 0";
        Report(state, name, seconds, perThread * threads, bytes.size(), ok, why);
        Result& best = g_results[name][threads];
        best.peak = best.peak == 0 ? peak : std::min(best.peak, peak);
        std::filesystem::remove(file + ".out");
    }
}

void BM_Spdlog(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const std::size_t slots = static_cast<std::size_t>(state.range(1));
    const int perThread = kTotalLines / threads;
    const std::string file = Folder() + "/spdlog" + std::to_string(threads) + ".out";
    const std::string name = "spdlog " + std::to_string(slots);
    for (auto _ : state) {
        std::filesystem::remove(file);
        spdlog::init_thread_pool(slots, 1);
        auto logger = spdlog::basic_logger_mt<spdlog::async_factory>("race", file, true);
        // The same prefix fields as the writer's line: time, process and thread id.
        logger->set_pattern("[%Y-%m-%d %H:%M:%S.%e][" + std::to_string(::getpid()) + ":%t] %v");
        const auto start = std::chrono::steady_clock::now();
        Race(threads, [&logger](int t, int n) {
            logger->info("[TRACE] <{}> <{}> <line:{}> listed {} entries of /home/user/data t{}",
                         "log_race.cpp", kMethod, __LINE__, n, t);
        });
        logger.reset();
        spdlog::shutdown(); // drains the queue, joins the worker, closes the file
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string bytes = ReadAll(file);
        std::string why;
        const bool ok = EveryLineOnce(bytes, threads, perThread, &why);
        Report(state, name, seconds, perThread * threads, bytes.size(), ok, why);
        std::filesystem::remove(file);
    }
}

// The floor: as many bytes as our log held for this thread count, written to
// /dev/shm in 800 kB write() calls from one prepared buffer.
void BM_FloorShm(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const std::uintmax_t total = g_ourBytes.count(threads) ? g_ourBytes[threads] : 0;
    const std::string chunk(800000, 'x');
    const std::string file = Folder() + "/floor" + std::to_string(threads);
    for (auto _ : state) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const auto start = std::chrono::steady_clock::now();
        std::uintmax_t done = 0;
        while (done < total) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uintmax_t>(chunk.size(), total - done));
            const ssize_t written = ::write(fd, chunk.data(), n);
            if (written <= 0) {
                break;
            }
            done += static_cast<std::uintmax_t>(written);
        }
        ::close(fd);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::unlink(file.c_str());
        Report(state, "floor", seconds, kTotalLines / threads * threads, done, done == total && total > 0,
               "the floor wrote " + std::to_string(done) + " of " + std::to_string(total) + " bytes");
    }
}

} // namespace

// Each race is run once per round, timed by hand.
void TimedOnce(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The floor follows our race of the same thread count, which gives it its byte count.
BENCHMARK(BM_Folvane)->ArgsProduct({{1, 4, 8, 16}, {2, 0}})->Apply(TimedOnce);
BENCHMARK(BM_FloorShm)->ArgsProduct({{1, 4, 8, 16}})->Apply(TimedOnce);
BENCHMARK(BM_Spdlog)->ArgsProduct({{1, 4, 8, 16}, {8192, 1048576}})->Apply(TimedOnce);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* rounds = std::getenv("FOLVANE_RACE_ROUNDS");
    const int count = rounds ? std::max(1, std::atoi(rounds)) : 5;
    // One reporter for all rounds: the library's own default one does not survive a third run.
    benchmark::ConsoleReporter reporter;
    for (int round = 0; round < count; ++round) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    std::printf("\nbest of %d rounds, lines per second (file bytes); ratios: folvane time / floor time, "
                "folvane speed / spdlog speed\n",
                count);
    std::printf("%7s  %22s  %22s  %22s  %22s  %8s  %9s  %9s\n", "threads", "floor /dev/shm", "folvane",
                "spdlog 8192", "spdlog 1048576", "x floor", "x sp8192", "x sp1M");
    const auto cell = [](const Result& r) {
        char text[64];
        std::snprintf(text, sizeof text, "%10.0f (%9ju)", r.rate, r.bytes);
        return std::string(text);
    };
    for (const auto& [threads, ours] : g_results["folvane"]) {
        const Result floor = g_results["floor"][threads];
        const Result small = g_results["spdlog 8192"][threads];
        const Result large = g_results["spdlog 1048576"][threads];
        std::printf("%7d  %22s  %22s  %22s  %22s  %8.2f  %9.2f  %9.2f\n", threads, cell(floor).c_str(),
                    cell(ours).c_str(), cell(small).c_str(), cell(large).c_str(),
                    ours.rate > 0 ? floor.rate / ours.rate : 0.0,
                    small.rate > 0 ? ours.rate / small.rate : 0.0,
                    large.rate > 0 ? ours.rate / large.rate : 0.0);
    }
    std::printf("\nthe locale's charset (code 0) beside UTF-16LE (code 2); peak: least over the rounds of "
                "the resident memory's peak above the race's start, MB; ratio: code 0 time / code 2 time\n");
    std::printf("%7s  %22s  %22s  %8s  %8s  %9s  %9s\n", "threads", "code 2", "code 0", "peak 2", "peak 0",
                "x code 2", "x sp1M");
    for (const auto& [threads, locale] : g_results["folvane code 0"]) {
        const Result utf16 = g_results["folvane"][threads];
        const Result large = g_results["spdlog 1048576"][threads];
        std::printf("%7d  %22s  %22s  %8.1f  %8.1f  %9.2f  %9.2f\n", threads, cell(utf16).c_str(),
                    cell(locale).c_str(), utf16.peak / 1e6, locale.peak / 1e6,
                    locale.rate > 0 ? utf16.rate / locale.rate : 0.0,
                    large.rate > 0 ? locale.rate / large.rate : 0.0);
    }
    return 0;
}

// Local-socket messages per second: 1 and 8 client threads, each message one
// 1 KiB write on a connection of its own, received whole by a server with 8 or
// 32 workers. The floor sends the same messages over a bare Unix-domain socket
// in the same run: as many server threads as the server has workers, each
// accepting, reading until the client's end and closing; clients that connect,
// write, end their side and wait for the server's close (so that, like
// Client::Write, each message counts once the server has read it). Each case
// reports what its clients sent and what its server received whole ("sent",
// "received"), and the server's accepts that found no client waiting per message
// received ("failed_accepts"). The cases run as interleaved repetitions; at the
// end the best round of each is set beside its floor's best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/localsocketserver.h"
#include "platform/localpipe.h"

namespace {

// Counted by whichever server runs now; reset at the start of each case.
std::atomic<long long> g_received{0};
std::atomic<long long> g_sent{0};
std::atomic<int> g_clientsDone{0};
std::uint64_t g_failedAcceptsAtStart = 0;

// The run's own folder for both servers' sockets.
const std::string& BenchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/zt-socket-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/tmp/zt-socket-bench");
    }();
    return folder;
}

bool ReadMessage(ZT::LOCALSOCKET::NamedPipe* client, void*)
{
    char buffer[4096];
    std::size_t total = 0;
    try {
        for (;;) {
            total += client->Read(buffer, sizeof buffer);
        }
    } catch (ZT::SystemException&) {
    }
    if (total == 1024) {
        g_received.fetch_add(1);
    }
    return true;
}

sockaddr_un BareAddress()
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string path = BenchFolder() + "/bare";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// The floor's server: threads that each accept, read to the end and close.
class BareServer
{
public:
    explicit BareServer(int threads)
    {
        const sockaddr_un address = BareAddress();
        ::unlink(address.sun_path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, platform::kPipeListenQueue) != 0) {
            return;
        }
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { Serve(); });
        }
    }
    ~BareServer()
    {
        // A shut-down listening socket ends every accept that waits on it.
        ::shutdown(m_fd, SHUT_RDWR);
        for (std::thread& t : m_threads) {
            t.join();
        }
        ::close(m_fd);
        ::unlink(BareAddress().sun_path);
    }
    bool Serving() const { return !m_threads.empty(); }

private:
    void Serve()
    {
        char buffer[4096];
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;
            }
            std::size_t total = 0;
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                total += static_cast<std::size_t>(n);
            }
            if (total == 1024) {
                g_received.fetch_add(1);
            }
            ::close(fd);
        }
    }

    int m_fd = -1;
    std::vector<std::thread> m_threads;
};

// Made by thread 0 before the clients start and destroyed after they are done,
// so that an idle server never runs beside another case.
std::unique_ptr<ZT::LocalSocket::Server> g_server;
std::unique_ptr<BareServer> g_bare;

// Before the clients start: every thread waits at the loop's start, so thread 0
// resets the counts for all.
void StartCounting(const benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_received.store(0);
        g_sent.store(0);
        g_clientsDone.store(0);
        g_failedAcceptsAtStart = platform::PipeAcceptsFoundNone();
    }
}

// After a client's loop: its messages join the sum, and thread 0 reports what the
// server received once every client is done (a bounded wait, outside the clock),
// then ends the server.
void FinishCounting(benchmark::State& state, long long sent)
{
    g_sent.fetch_add(sent);
    g_clientsDone.fetch_add(1);
    long long received = 0;
    double failedAccepts = 0;
    if (state.thread_index() == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline &&
               (g_clientsDone.load() < state.threads() || g_received.load() < g_sent.load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        received = g_received.load();
        failedAccepts = static_cast<double>(platform::PipeAcceptsFoundNone() - g_failedAcceptsAtStart);
        g_server.reset();
        g_bare.reset();
    }
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["received"] = static_cast<double>(received);
    state.counters["failed_accepts"] = received > 0 ? failedAccepts / static_cast<double>(received) : 0.0;
    state.SetItemsProcessed(sent);
}

// range(0): the server's workers.
void BM_LocalSocket(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        ::setenv("ZT_PIPE_DIR", BenchFolder().c_str(), 1);
        try {
            g_server.reset(new ZT::LocalSocket::Server(L"bench", static_cast<std::size_t>(state.range(0))));
            g_server->Listen(&ReadMessage, nullptr);
        } catch (ZT::Exception&) {
            g_server.reset();
        }
    }
    const std::string message(1024, 'm');
    StartCounting(state);
    long long sent = 0;
    for (auto _ : state) {
        try {
            ZT::LocalSocket::Client client(L"bench");
            // A listener that opens the name after Listen returned may not have it yet.
            bool connected = false;
            for (int attempt = 0; attempt < 5000 && !connected; ++attempt) {
                try {
                    connected = client.Connect(5000) == 0;
                } catch (ZT::SystemException&) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            if (!connected) {
                state.SkipWithError("no server");
                break;
            }
            client.Write(message.data(), message.size());
            ++sent;
        } catch (ZT::SystemException&) {
            state.SkipWithError("a message failed");
            break;
        }
    }
    FinishCounting(state, sent);
}

bool SendBare(const std::string& message, const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    std::size_t done = 0;
    while (ok && done < message.size()) {
        const ssize_t n = ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    if (ok) {
        ::shutdown(fd, SHUT_WR);
        char byte;
        ok = ::read(fd, &byte, 1) == 0;
    }
    ::close(fd);
    return ok;
}

// range(0): the server's threads.
void BM_Floor_BareUnixSocket(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_bare.reset(new BareServer(static_cast<int>(state.range(0))));
    }
    const sockaddr_un address = BareAddress();
    const std::string message(1024, 'm');
    StartCounting(state);
    long long sent = 0;
    for (auto _ : state) {
        if (!g_bare || !g_bare->Serving() || !SendBare(message, address)) {
            state.SkipWithError("a message failed");
            break;
        }
        ++sent;
    }
    FinishCounting(state, sent);
}

void Cases(benchmark::internal::Benchmark* b)
{
    b->Arg(8)->Arg(32)->Threads(1)->Threads(8)->UseRealTime()->MinTime(0.5)->Repetitions(5);
}

} // namespace

BENCHMARK(BM_LocalSocket)->Apply(Cases);
BENCHMARK(BM_Floor_BareUnixSocket)->Apply(Cases);

namespace {

// Keeps each case's best round (messages per second) and its worst count of
// failed accepts, to set each beside its floor at the end.
class FloorReporter : public benchmark::ConsoleReporter
{
public:
    // Function name, workers, client threads.
    using Key = std::tuple<std::string, long long, int>;
    struct Best
    {
        double rate = 0;
        double failedAccepts = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const auto rate = run.counters.find("items_per_second");
            const auto failed = run.counters.find("failed_accepts");
            if (rate == run.counters.end()) {
                continue;
            }
            const Key key{run.run_name.function_name, std::atoll(run.run_name.args.c_str()),
                          static_cast<int>(run.threads)};
            Best& best = bests[key];
            best.rate = std::max(best.rate, rate->second.value);
            if (failed != run.counters.end()) {
                best.failedAccepts = std::max(best.failedAccepts, failed->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    using ConsoleReporter::ConsoleReporter;

    std::map<Key, Best> bests;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    FloorReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool within = true;
    bool compared = false;
    for (const long long workers : {8LL, 32LL}) {
        for (const int clients : {1, 8}) {
            const auto ours = reporter.bests.find(FloorReporter::Key{"BM_LocalSocket", workers, clients});
            const auto floor =
                reporter.bests.find(FloorReporter::Key{"BM_Floor_BareUnixSocket", workers, clients});
            if (ours == reporter.bests.end() || floor == reporter.bests.end() || floor->second.rate <= 0) {
                continue; // filtered run: nothing to compare
            }
            compared = true;
            const double aim = workers <= 8 ? 0.6 : 0.5;
            const double ratio = ours->second.rate / floor->second.rate;
            within = within && ratio >= aim && ours->second.failedAccepts <= 1.0;
            std::printf(
                "%lld workers, %d clients, best of the rounds: %.0f messages/s, bare floor %.0f "
                "messages/s, ratio %.2f (aim %.1f), failed accepts per message at most %.2f (aim 1)\n",
                workers, clients, ours->second.rate, floor->second.rate, ratio, aim,
                ours->second.failedAccepts);
        }
    }
    if (compared) {
        std::printf("%s\n", within ? "within the aims" : "OUTSIDE the aims");
    }
    return 0;
}

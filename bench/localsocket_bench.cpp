// Local-socket messages per second: 1 and 8 client threads, each message one
// 1 KiB write on a connection of its own, received whole by a server with 8
// workers. The floor sends the same messages over a bare Unix-domain socket in
// the same run: 8 server threads that each accept, read until the client's end
// and close; clients that connect, write, end their side and wait for the
// server's close (so that, like Client::Write, each message counts once the
// server has read it). Each case reports what its clients sent and what its
// server received whole ("sent", "received").
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/localsocketserver.h"

namespace {

// Counted by whichever server runs now; reset at the start of each case.
std::atomic<long long> g_received{0};
std::atomic<long long> g_sent{0};
std::atomic<int> g_clientsDone{0};

// Before the clients start: every thread waits at the loop's start, so thread 0
// resets the counts for all.
void StartCounting(const benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_received.store(0);
        g_sent.store(0);
        g_clientsDone.store(0);
    }
}

// After a client's loop: its messages join the sum, and thread 0 reports what the
// server received once every client is done (a bounded wait, outside the clock).
void FinishCounting(benchmark::State& state, long long sent)
{
    g_sent.fetch_add(sent);
    g_clientsDone.fetch_add(1);
    long long received = 0;
    if (state.thread_index() == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline &&
               (g_clientsDone.load() < state.threads() || g_received.load() < g_sent.load())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        received = g_received.load();
    }
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["received"] = static_cast<double>(received);
    state.SetItemsProcessed(sent);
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

ZT::LocalSocket::Server* TheServer()
{
    static std::unique_ptr<ZT::LocalSocket::Server> server = [] {
        ::setenv("ZT_PIPE_DIR", BenchFolder().c_str(), 1);
        std::unique_ptr<ZT::LocalSocket::Server> s(new ZT::LocalSocket::Server(L"bench", 8));
        s->Listen(&ReadMessage, nullptr);
        return s;
    }();
    return server.get();
}

void BM_OneKiBMessagePerConnection(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        TheServer();
    }
    const std::string message(1024, 'm');
    StartCounting(state);
    long long sent = 0;
    for (auto _ : state) {
        try {
            ZT::LocalSocket::Client client(L"bench");
            // The listener opens the name shortly after Listen; the first connect may be early.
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

sockaddr_un BareAddress()
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string path = BenchFolder() + "/bare";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

void ServeBare(int listenFd)
{
    char buffer[4096];
    for (;;) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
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

// Started once; its threads live as long as the process.
bool StartBareServer()
{
    static const bool started = [] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = BareAddress();
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 64) != 0) {
            return false;
        }
        for (int i = 0; i < 8; ++i) {
            std::thread(ServeBare, fd).detach();
        }
        return true;
    }();
    return started;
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

void BM_Floor_BareUnixSocket(benchmark::State& state)
{
    if (!StartBareServer()) {
        state.SkipWithError("no bare server");
        return;
    }
    const sockaddr_un address = BareAddress();
    const std::string message(1024, 'm');
    StartCounting(state);
    long long sent = 0;
    for (auto _ : state) {
        if (!SendBare(message, address)) {
            state.SkipWithError("a message failed");
            break;
        }
        ++sent;
    }
    FinishCounting(state, sent);
}

} // namespace

BENCHMARK(BM_OneKiBMessagePerConnection)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_Floor_BareUnixSocket)->Threads(1)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();

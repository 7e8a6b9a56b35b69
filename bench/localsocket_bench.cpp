// Local-socket messages per second: 8 client threads, each message one 1 KiB
// write on a connection of its own, received whole by a server with 8 workers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/localsocketserver.h"

namespace {

std::atomic<long long> g_received{0};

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

ZT::LocalSocket::Server* TheServer()
{
    static std::unique_ptr<ZT::LocalSocket::Server> server = [] {
        char pattern[] = "/tmp/zt-socket-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ::setenv("ZT_PIPE_DIR", made ? made : "/tmp/zt-socket-bench", 1);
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
        } catch (ZT::SystemException&) {
            state.SkipWithError("a message failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_OneKiBMessagePerConnection)->Threads(8)->UseRealTime();

BENCHMARK_MAIN();

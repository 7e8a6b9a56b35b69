// A second process for the pipe-message tests: a local-socket server that
// receives one message and prints its bytes in hex.
//   base_ui_pipe_receiver <pipe name>
// Prints "ready" once the pipe exists, then "bytes:<hex>" for the first message.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "foundation/exception.h"
#include "foundation/localsocketserver.h"
#include "platform/localpipe.h"
#include "platform/textconv.h"

namespace {

struct Inbox
{
    std::mutex lock;
    std::condition_variable arrived;
    bool done = false;
    std::string bytes;
};

bool ReadAll(ZT::LOCALSOCKET::NamedPipe* client, void* context)
{
    auto* inbox = static_cast<Inbox*>(context);
    std::string bytes;
    char buffer[4096];
    try {
        for (;;) {
            const std::uint32_t n = client->Read(buffer, sizeof buffer);
            bytes.append(buffer, n);
        }
    } catch (ZT::SystemException&) {
        // The sender closed: the message ends here.
    }
    std::lock_guard<std::mutex> guard(inbox->lock);
    if (!inbox->done) {
        inbox->bytes = bytes;
        inbox->done = true;
        inbox->arrived.notify_all();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <pipe name>\n", argv[0]);
        return 2;
    }
    const std::wstring name = platform::Utf8ToWide(argv[1], std::string(argv[1]).size());
    Inbox inbox;
    ZT::LocalSocket::Server server(name.c_str(), 1);
    server.Listen(&ReadAll, &inbox);

    const std::string socketFile = platform::PipeFolderPath() + "/" + platform::PipeFileName(name);
    struct stat info;
    for (int i = 0; i < 1000 && ::stat(socketFile.c_str(), &info) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::unique_lock<std::mutex> guard(inbox.lock);
    if (!inbox.arrived.wait_for(guard, std::chrono::seconds(60), [&] { return inbox.done; })) {
        std::printf("timeout\n");
        return 1;
    }
    std::string hex;
    const char* digits = "0123456789abcdef";
    for (unsigned char c : inbox.bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    std::printf("bytes:%s\n", hex.c_str());
    std::fflush(stdout);
    return 0;
}

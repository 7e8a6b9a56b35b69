#pragma once
// The sending end of the local socket: connects to a server's pipe by name.
#include <cstddef>
#include <cstdint>

#include "foundation/namedpipe.h"

namespace ZT {
namespace LocalSocket {

class Client
{
public:
    explicit Client(const wchar_t* name);
    ~Client();

    // 0 connected, -1 the time-out passed.
    int Connect(unsigned int milliseconds);
    std::uint32_t Read(void* buffer, std::size_t size);
    // Returns once the server side has read the bytes. A failure with 121 means
    // the server did not confirm that within NamedPipe::kTransferLimitMs; the
    // message may still arrive (a slow or crowded server reads it later).
    void Write(const void* buffer, std::size_t size);

private:
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    LOCALSOCKET::NamedPipe m_pipe;
};

} // namespace LocalSocket
} // namespace ZT

/*
 * Forwards connecting, reading and writing to the one NamedPipe it owns.
 */
#include "foundation/localsocketclient.h"

namespace ZT {
namespace LocalSocket {

Client::Client(const wchar_t* name) : m_pipe(name) {}

Client::~Client() = default;

int Client::Connect(unsigned int milliseconds)
{
    return m_pipe.Connect(milliseconds);
}

std::uint32_t Client::Read(void* buffer, std::size_t size)
{
    return m_pipe.Read(buffer, size);
}

void Client::Write(const void* buffer, std::size_t size)
{
    m_pipe.Write(buffer, size);
    // Gives Write its wait for the server; without it the call could return with bytes unread.
    m_pipe.Flush();
}

} // namespace LocalSocket
} // namespace ZT

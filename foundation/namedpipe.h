#pragma once
// One end of a named pipe: a client connected by name, a listening server end,
// or a server end that owns one accepted client. Bytes pass unchanged.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/object.h"
#include "foundation/ztypes.h"
#include "platform/localpipe.h"

namespace ZT {

namespace LocalSocket {
class Server;
} // namespace LocalSocket

namespace LOCALSOCKET {

class NamedPipe : public Object
{
public:
    // A transfer never waits for the peer without end: Write fails with 121 when
    // the peer takes no byte for this long, Flush when the peer has not read
    // everything within it. A local reader takes a message in microseconds; five
    // seconds leave room for a loaded machine and for a server whose workers first
    // have to drop clients that never write (Server::kIdleLimitMs).
    static constexpr unsigned int kTransferLimitMs = 5000;

    // An unconnected end; the local pipe prefix "\\.\pipe\" is put in front when missing.
    explicit NamedPipe(const wchar_t* name);
    // Owns an already connected descriptor (-1 is the null handle).
    explicit NamedPipe(int handle);
    ~NamedPipe() override;

    // Client side: 0 connected, -1 the time-out passed (0 milliseconds: no limit).
    int Connect(unsigned int milliseconds);
    // Server side: listens on the name.
    void Open();
    // An accepted client owned by the caller, or null when none came in time.
    NamedPipe* WaitForConnection(const unsigned int milliseconds);
    NamedPipe* WaitForConnection();

    std::uint32_t Read(void* buffer, std::size_t size);
    void Write(const void* buffer, std::size_t size);
    // Returns when the other end has read everything written so far. 121: the
    // other end did not confirm within kTransferLimitMs; the bytes are queued and
    // may still arrive, so 121 is no proof that they were lost.
    void Flush();
    // False once the peer has closed.
    bool IsAlive();

private:
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    friend class ::ZT::LocalSocket::Server;
    // Ends the connection in both directions, so that a transfer blocked on it
    // returns with an error. Safe from another thread while the owner transfers.
    void Interrupt();
    // From now on a read that gets no byte for this long fails with 121
    // (negative: reads wait without limit, the default).
    void SetReadLimit(long long milliseconds);
    // True once a read has returned bytes.
    bool HasReceived() const;
    // The descriptor the server's listener watches (-1 when closed).
    int Descriptor() const { return m_hPipe; }

    // The name after the local prefix.
    ZString ShortName() const;
    NamedPipe* Accept(long long milliseconds, const wchar_t* connectFailure);
    void Close();

    ZString m_strName;
    int m_hPipe;
    platform::PipeListener m_listener; // set while this end listens
    // Written by the server and its worker, read by the stop on the owner's thread.
    std::atomic<long long> m_nReadLimitMs;
    std::atomic<bool> m_bReceived;
};

} // namespace LOCALSOCKET
} // namespace ZT

#pragma once
// The receiving end of the local socket: one listener thread accepts clients
// and queues each once it has bytes to read or has closed; a fixed pool of
// workers hands each queued client to the owner's callback.
// Threads: the listener alone touches the listening pipe and the clients that
// have sent nothing yet; the queue is shared under its lock, the kept and active
// lists under theirs; the owner's thread runs the constructor, Listen and the stop.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "foundation/mutex.h"
#include "foundation/namedpipe.h"
#include "foundation/semaphore.h"
#include "foundation/thread.h"
#include "foundation/ztypes.h"

// Runs on a worker with an accepted client. True: the client is done and is
// deleted; false: the server keeps it until RemoveClosedClients or the end.
// A ZT exception or std::exception that leaves the callback (a read past the
// server's idle bound, a client that went away) ends that client only: the server
// catches it, logs nothing and deletes the client; the worker serves the next one.
typedef bool (*PFUNC_CLIENT_HANDLE)(ZT::LOCALSOCKET::NamedPipe* client, void* context);

namespace ZT {
namespace LocalSocket {

class Server
{
public:
    // A client that sends nothing for this long after it connects is closed by
    // the listener without ever taking a worker; while a callback runs, a read of
    // its client that gets no byte for this long fails with 121. Every sender of
    // this system writes right after it connects; two seconds also cover a loaded
    // machine and stay well inside the sender's NamedPipe::kTransferLimitMs.
    static constexpr unsigned int kIdleLimitMs = 2000;
    // At the stop, callbacks still running get this long to finish before their
    // connections are shut down (which ends a transfer that waits for the peer).
    static constexpr unsigned int kStopGraceMs = 5000;

    Server(const wchar_t* name, const std::size_t workers);
    // Stops and joins every thread; clients still queued or kept are closed.
    // Returns within one wait time-out plus kStopGraceMs unless a callback
    // computes on without touching its client.
    ~Server();

    // Starts the workers and, the first time, the listener.
    void Listen(PFUNC_CLIENT_HANDLE callback, void* context);
    // The accept wait of later passes, in milliseconds.
    void SetWaitTimeout(int milliseconds);
    // Deletes the kept clients whose peer has closed.
    void RemoveClosedClients();

    static std::uint32_t ListenThreadProc(void* server);
    static std::uint32_t WorkerThreadProc(void* server);

private:
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // An accepted client that has not sent anything yet.
    struct Pending
    {
        std::unique_ptr<LOCALSOCKET::NamedPipe> client;
        std::chrono::steady_clock::time_point deadline; // dropped when still silent then
    };
    // Queues the pending clients marked readable and drops those past their deadline.
    void HandOver(std::vector<Pending>* pending, const bool* readable);
    // Takes the oldest queued client; null when there is none.
    std::unique_ptr<LOCALSOCKET::NamedPipe> TakeQueued();
    // Runs the callback on a client, then deletes or keeps it.
    void Handle(std::unique_ptr<LOCALSOCKET::NamedPipe> client);
    bool CallbacksRunning();
    // Returns once a client is queued, at the stop, or after a short while.
    void AwaitNextBriefly();
    // Shuts down the connections of running callbacks: all, or those whose client
    // has sent nothing yet.
    void InterruptActive(bool evenAfterBytes);
    unsigned int WaitTimeout() const;

    ZString m_strName;
    std::size_t m_nWorkers;
    std::atomic<int> m_nWaitTimeout;
    std::unique_ptr<LOCALSOCKET::NamedPipe> m_pListenPipe; // only the listener thread touches it
    std::deque<std::unique_ptr<LOCALSOCKET::NamedPipe>> m_queue;
    Mutex m_queueLock;
    std::list<std::unique_ptr<LOCALSOCKET::NamedPipe>> m_keptClients;
    Mutex m_keptLock;
    std::vector<std::unique_ptr<Thread>> m_workers;
    std::unique_ptr<Thread> m_pListener;
    std::atomic<PFUNC_CLIENT_HANDLE> m_pfnCallback;
    std::atomic<bool> m_bRunning;
    std::atomic<void*> m_pContext;
    Semaphore m_semaphore;
    // Clients inside a callback now (under the kept-list lock): the stop interrupts
    // their transfers, so a client that never writes cannot hold the stop.
    std::vector<LOCALSOCKET::NamedPipe*> m_activeClients;
    // Counts of m_semaphore released for queued clients and not yet taken.
    std::atomic<long> m_nReleased{0};
    std::atomic<bool> m_bWorkerAwake{false}; // a worker waits awake for the next client
    // Released once by each callback that ends after the stop began.
    Semaphore m_callbackEnded;
};

} // namespace LocalSocket
} // namespace ZT

#pragma once
// The receiving end of the local socket: one listener thread accepts clients and
// a fixed pool of workers hands each to the owner's callback. An accepted client
// waits in the listener's poll, never in a worker, until it has bytes to read or
// has closed; then the listener queues it and releases the semaphore once, so
// one worker wakes for it (none when a worker that just served is still awake and
// takes it). A client that stays silent for the idle bound is closed by the
// listener without ever reaching a callback.
// Threads: the owner's thread runs the constructor, Listen and the destructor;
// after Listen opened the listening pipe only the listener touches it and the
// silent clients; the queue is shared under the queue's lock, the kept and
// active lists under the kept-list lock.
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
// Whatever leaves the callback (a ZT exception from a read past the server's idle
// bound or from a client that went away, a std::exception, or a value of any other
// type) ends that client only: the server catches it, logs nothing, unregisters and
// deletes the client, and the worker serves the next one.
typedef bool (*PFUNC_CLIENT_HANDLE)(ZT::LOCALSOCKET::NamedPipe* client, void* context);

namespace ZT {
namespace LocalSocket {

class Server
{
public:
    // A client that sends nothing for this long after it connects is closed by
    // the listener without ever reaching a callback; while a callback runs, a read of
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

    // Starts the workers and, the first time, the listener. The first call opens the
    // listening pipe before it returns: when the pipe cannot be opened (a live
    // server holds the name: 231; the pipe folder is refused: 13) it throws that
    // ZT::SystemException, as NamedPipe::Open gives it, and starts no thread.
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
    // One pass of the listener: waits until a client comes or a silent one has
    // bytes or has closed, queues those and accepts at most one.
    void ListenPass();
    // Queues the silent clients marked readable, one semaphore release each, and
    // drops those past their deadline.
    void QueueReady(const bool* readable);
    // Grows the listener's readable flags to at least count entries.
    bool* Readable(std::size_t count);
    std::unique_ptr<LOCALSOCKET::NamedPipe> TakeQueued();
    // A worker that just served: waits awake a moment for the next client and
    // takes it when the listener kept it for the awake workers; null after that.
    std::unique_ptr<LOCALSOCKET::NamedPipe> AwaitNextBriefly();
    // Runs the callback on a client, then deletes or keeps it.
    void Handle(std::unique_ptr<LOCALSOCKET::NamedPipe> client);
    bool CallbacksRunning();
    // Shuts down the connections of running callbacks: all, or those whose client
    // has sent nothing yet.
    void InterruptActive(bool evenAfterBytes);
    unsigned int WaitTimeout() const;

    ZString m_strName;
    std::size_t m_nWorkers;
    std::atomic<int> m_nWaitTimeout;
    // Opened by the first Listen; then only the listener accepts on it.
    std::unique_ptr<LOCALSOCKET::NamedPipe> m_pListenPipe;
    // The listener's: accepted clients that have sent nothing yet, and poll scratch.
    std::vector<Pending> m_pending;
    std::vector<int> m_pendingFds;
    std::unique_ptr<bool[]> m_readable;
    std::size_t m_readableSize = 0;
    // Under m_queueLock: clients with bytes (or closed) that no worker took yet,
    // the workers awake for the next client, and how many of the queued clients
    // were kept for those (never more than are awake; read unlocked while awake).
    std::deque<std::unique_ptr<LOCALSOCKET::NamedPipe>> m_queue;
    std::size_t m_nSpinning = 0;
    std::atomic<std::size_t> m_nHanded{0};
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
    // Released once by each callback that ends after the stop began.
    Semaphore m_callbackEnded;
};

} // namespace LocalSocket
} // namespace ZT

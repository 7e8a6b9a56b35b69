#pragma once
// The receiving end of the local socket: a fixed pool of workers that accept
// clients themselves. Each idle worker waits on the listening pipe; one that
// accepts a client with bytes already in (the usual case: senders write right
// after they connect) serves it at once, so a message costs no hand-over
// between threads. A client that has sent nothing yet goes to the leader: one
// idle worker at a time that also waits on those silent clients, serves the
// first that has bytes or has closed (queueing any others ready with it) and
// drops those silent for the idle bound. Silent clients never reach a callback.
// Threads: the listener thread only opens the listening pipe and publishes it;
// from then on the workers accept on it and only the leader (one worker at a
// time, under the queue's lock) touches the silent clients; the queue, the lead,
// the silent clients handed to the leader and the follower counts are shared
// under the queue's lock, the kept and active lists under theirs; the owner's
// thread runs the constructor, Listen and the stop.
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
    // the leader without ever reaching a callback; while a callback runs, a read of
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
    // What a worker does next.
    enum class Turn
    {
        Serve,  // a queued client was taken
        Lead,   // the lead was free and is now this worker's
        Accept, // waits for a client of its own
        Wait,   // the pipe is not open yet: sleeps until signalled
    };
    Turn NextTurn(std::unique_ptr<LOCALSOCKET::NamedPipe>* client);
    // As the leader: waits until a silent client or a newly accepted one has bytes
    // or has closed and returns it (others ready with it are queued); null at the
    // stop or once no silent client is left.
    std::unique_ptr<LOCALSOCKET::NamedPipe> Lead();
    // Moves the silent clients marked readable to *ready and drops those past their deadline.
    void CollectReady(const bool* readable, std::vector<std::unique_ptr<LOCALSOCKET::NamedPipe>>* ready);
    // Waits up to the wait time-out for a client: returned when it has bytes
    // already, else left to the leader.
    std::unique_ptr<LOCALSOCKET::NamedPipe> AcceptOne();
    // A sender writes right after it connects: most clients have their bytes in
    // by the time they are accepted and are served at once instead of after a
    // wait. A failed look counts as no bytes; the leader's wait looks again.
    static bool HasBytesNow(const LOCALSOCKET::NamedPipe& client);
    // Accepts a client waiting now; one that sent already goes to *ready.
    void AcceptWaiting(std::vector<std::unique_ptr<LOCALSOCKET::NamedPipe>>* ready);
    // Grows the leader's readable flags to at least count entries.
    bool* Readable(std::size_t count);
    // Queues the clients from index from on, waking a follower for each as far as
    // followers wait; the workers that accept take them at their next pass.
    void Enqueue(std::vector<std::unique_ptr<LOCALSOCKET::NamedPipe>>* clients, std::size_t from);
    // Hands the lead back and wakes a waiting follower, if any.
    void ResignLead();
    // Under the queue's lock: true when a waiting follower was not yet signalled
    // (and counts it signalled); the caller then notifies the semaphore.
    bool SignalFollowerLocked();
    // Sleeps as a follower until signalled or the stop.
    void AwaitSignal();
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
    // Opened by the listener thread; afterwards the workers only accept on it.
    std::unique_ptr<LOCALSOCKET::NamedPipe> m_pListenPipe;
    // The leader's: accepted clients that have sent nothing yet, and poll scratch.
    std::vector<Pending> m_pending;
    std::vector<Pending> m_incoming; // under m_queueLock: accepted silent, for the leader
    std::vector<int> m_pendingFds;
    std::unique_ptr<bool[]> m_readable;
    std::size_t m_readableSize = 0;
    // Under m_queueLock: ready clients no worker took yet, whether the listening
    // pipe is open, whether a worker leads, the followers waiting on m_semaphore
    // and how many of them were signalled already.
    std::deque<std::unique_ptr<LOCALSOCKET::NamedPipe>> m_queue;
    bool m_bListening = false;
    bool m_bLeading = false;
    std::size_t m_nFollowers = 0;
    std::size_t m_nSignalled = 0;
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

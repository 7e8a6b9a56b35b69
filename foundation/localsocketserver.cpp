#include "foundation/localsocketserver.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <thread>

#include "foundation/exception.h"
#include "platform/console.h"
#include "platform/lasterror.h"
#include "platform/localpipe.h"

namespace ZT {
namespace LocalSocket {

using LOCALSOCKET::NamedPipe;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultWaitTimeout = 100;
// After a failed poll or accept the listener pauses this long before it goes on.
constexpr auto kListenerPause = std::chrono::milliseconds(20);
// How long a worker that just served a client stays awake for the next one.
constexpr auto kHandOverSpin = std::chrono::microseconds(200);

} // namespace

Server::Server(const wchar_t* name, const std::size_t workers)
    : m_nWorkers(workers), m_nWaitTimeout(kDefaultWaitTimeout), m_pfnCallback(nullptr), m_bRunning(false),
      m_pContext(nullptr)
{
    if (!name) {
        throw Error(L"Server::Server(const wchar_t*, const std::size_t)#Invalid Parameters.");
    }
    m_strName = name;
}

Server::~Server()
{
    m_bRunning.store(false);
    try {
        m_semaphore.NotifyStop(m_workers.size());
    } catch (SystemException& e) {
        platform::WriteStdOut(fmt::format(L"ZT::LocalSocket::Server::~Server#Semaphore::NotifyAll fails, "
                                          L"errMsg:{0}, errNum:{1}",
                                          e.GetErrMsg(), e.GetErrNum()));
    }

    // A client that has sent nothing yet loses nothing when it is cut at once.
    // The others' callbacks get a bound to finish; then their transfers are cut
    // too. Cutting still lets a callback read what is queued, so a client whose
    // bytes were all read is never told it failed.
    InterruptActive(false);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
    while (CallbacksRunning()) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        try {
            // Each callback that ends after the stop began releases it once.
            m_callbackEnded.Wait(static_cast<unsigned int>(left));
        } catch (SystemException&) {
            break;
        }
    }
    InterruptActive(true);

    for (std::unique_ptr<Thread>& worker : m_workers) {
        try {
            worker->Join();
        } catch (SystemException&) {
        }
        worker.reset();
    }
    if (m_pListener) {
        try {
            m_pListener->Join();
        } catch (SystemException&) {
        }
        m_pListener.reset();
    }
    // Every thread has ended: what is still silent, queued or kept is closed.
    m_pending.clear();
    m_queue.clear();
    m_keptClients.clear();
    m_pListenPipe.reset();
}

void Server::Listen(PFUNC_CLIENT_HANDLE callback, void* context)
{
    if (!callback) {
        throw Error(L"LocalSocket::Listen(PFUNC_CLIENT_HANDLE)#Invalid Parameters.");
    }
    // Opened here, on the caller's thread, so that a name this server cannot hold
    // is the caller's failure instead of a listener that ends unseen.
    if (!m_pListenPipe) {
        std::unique_ptr<NamedPipe> pipe(new NamedPipe(m_strName.c_str()));
        pipe->Open();
        m_pListenPipe = std::move(pipe);
    }
    m_pfnCallback.store(callback);
    m_bRunning.store(true);
    m_pContext.store(context);
    for (std::size_t i = 0; i < m_nWorkers; ++i) {
        std::unique_ptr<Thread> worker(new Thread());
        m_workers.push_back(std::move(worker));
        m_workers.back()->Start(&Server::WorkerThreadProc, this);
    }
    if (!m_pListener) {
        m_pListener.reset(new Thread());
        try {
            m_pListener->Start(&Server::ListenThreadProc, this);
        } catch (...) {
            m_pListener.reset(); // a later Listen tries again
            throw;
        }
    }
}

void Server::SetWaitTimeout(int milliseconds)
{
    m_nWaitTimeout.store(milliseconds);
}

unsigned int Server::WaitTimeout() const
{
    // A negative time-out would make every accept wait return at once and the
    // listener spin: it means the default.
    const int wait = m_nWaitTimeout.load();
    return static_cast<unsigned int>(wait < 0 ? kDefaultWaitTimeout : wait);
}

void Server::RemoveClosedClients()
{
    ScopedLock lock(&m_keptLock);
    for (auto it = m_keptClients.begin(); it != m_keptClients.end();) {
        if (*it && !(*it)->IsAlive()) {
            it = m_keptClients.erase(it);
        } else {
            ++it;
        }
    }
}

std::uint32_t Server::ListenThreadProc(void* server)
{
    Server* self = static_cast<Server*>(server);
    if (!self) {
        return 0;
    }
    while (self->m_bRunning.load()) {
        try {
            self->ListenPass();
        } catch (SystemException&) {
            // A failed poll or accept (no descriptor left, say) must not turn into
            // a busy loop: pause, then go on with the same listening pipe, which
            // stays open. Silent clients keep their place.
            std::this_thread::sleep_for(kListenerPause);
        }
    }
    return 0;
}

void Server::ListenPass()
{
    const Clock::time_point now = Clock::now();
    long long wait = WaitTimeout();
    m_pendingFds.clear();
    for (const Pending& p : m_pending) {
        m_pendingFds.push_back(p.client->Descriptor());
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
        wait = std::min(wait, std::max(left, 0LL));
    }
    bool* readable = Readable(m_pendingFds.size());
    bool listenReady = false;
    if (platform::PipeWaitForActivity(m_pListenPipe->Descriptor(), m_pendingFds.data(), m_pendingFds.size(),
                                      wait, &listenReady, readable) < 0) {
        throw SystemException(L"ZT::LocalSocket::Server::ListenThreadProc#poll fails.",
                              platform::GetLastError());
    }
    QueueReady(readable);
    if (!listenReady) {
        return;
    }
    // One accept for each time the poll saw a client waiting: the next pass sees
    // the next one at once, so no accept runs without a client to take. The new
    // client joins the silent ones; that pass also sees whether it has bytes.
    std::unique_ptr<NamedPipe> client(m_pListenPipe->WaitForConnection(0));
    if (client) {
        m_pending.push_back(
            Pending{std::move(client), Clock::now() + std::chrono::milliseconds(kIdleLimitMs)});
    }
}

void Server::QueueReady(const bool* readable)
{
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    std::size_t queued = 0;
    {
        ScopedLock lock(&m_queueLock);
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            Pending& p = m_pending[i];
            if (readable[i]) {
                m_queue.push_back(std::move(p.client));
                // A worker that is awake takes it; otherwise one is woken.
                if (m_nSpinning > m_nHanded.load()) {
                    m_nHanded.fetch_add(1);
                } else {
                    ++queued;
                }
            } else if (now < p.deadline) {
                if (kept != i) {
                    m_pending[kept] = std::move(p);
                }
                ++kept;
            }
            // else: silent for the whole idle bound, closed as the entry goes
        }
        m_pending.resize(kept);
    }
    // One release for each client no awake worker takes, so one worker wakes for each.
    for (std::size_t i = 0; i < queued; ++i) {
        m_semaphore.Notify();
    }
}

bool* Server::Readable(std::size_t count)
{
    if (m_readableSize < count) {
        m_readableSize = count * 2;
        m_readable.reset(new bool[m_readableSize]);
    }
    return m_readable.get();
}

std::uint32_t Server::WorkerThreadProc(void* server)
{
    Server* self = static_cast<Server*>(server);
    if (!self) {
        return 0;
    }
    bool served = false;
    while (self->m_bRunning.load()) {
        std::unique_ptr<NamedPipe> client;
        if (served) {
            client = self->AwaitNextBriefly();
        }
        if (!client) {
            try {
                self->m_semaphore.Wait();
            } catch (...) {
            }
            // The stop closes what is still queued; no callback starts after it.
            if (!self->m_bRunning.load()) {
                break;
            }
            client = self->TakeQueued();
        }
        served = client != nullptr;
        if (client) {
            self->Handle(std::move(client));
        }
    }
    return 0;
}

std::unique_ptr<NamedPipe> Server::AwaitNextBriefly()
{
    // Clients of a busy sender follow each other closely: a worker that just
    // served one stays awake a moment and takes the next without the semaphore,
    // which spares the listener a wake-up per client.
    try {
        {
            ScopedLock lock(&m_queueLock);
            ++m_nSpinning;
        }
        const Clock::time_point until = Clock::now() + kHandOverSpin;
        for (;;) {
            const bool last = !m_bRunning.load() || Clock::now() >= until;
            if (last || m_nHanded.load() > 0) {
                ScopedLock lock(&m_queueLock);
                if (m_nHanded.load() > 0) {
                    // Any awake worker may take a kept client: one is left for
                    // each that is still awake. (A worker whose semaphore wait
                    // failed may have taken it from the queue already.)
                    m_nHanded.fetch_sub(1);
                    --m_nSpinning;
                    if (m_queue.empty()) {
                        return nullptr;
                    }
                    std::unique_ptr<NamedPipe> client = std::move(m_queue.front());
                    m_queue.pop_front();
                    return client;
                }
                if (last) {
                    --m_nSpinning;
                    return nullptr;
                }
            }
            std::this_thread::yield();
        }
    } catch (SystemException&) {
        return nullptr;
    }
}

std::unique_ptr<NamedPipe> Server::TakeQueued()
{
    try {
        ScopedLock lock(&m_queueLock);
        if (m_queue.empty()) {
            return nullptr;
        }
        std::unique_ptr<NamedPipe> client = std::move(m_queue.front());
        m_queue.pop_front();
        return client;
    } catch (SystemException&) {
        return nullptr;
    }
}

void Server::InterruptActive(bool evenAfterBytes)
{
    try {
        ScopedLock lock(&m_keptLock);
        for (NamedPipe* client : m_activeClients) {
            if (evenAfterBytes || !client->HasReceived()) {
                client->Interrupt();
            }
        }
    } catch (SystemException&) {
    }
}

bool Server::CallbacksRunning()
{
    try {
        ScopedLock lock(&m_keptLock);
        return !m_activeClients.empty();
    } catch (SystemException&) {
        return false;
    }
}

void Server::Handle(std::unique_ptr<NamedPipe> client)
{
    NamedPipe* raw = client.get();
    try {
        ScopedLock lock(&m_keptLock);
        if (!m_bRunning.load()) {
            return; // stopped meanwhile: closed like the queued ones
        }
        m_activeClients.push_back(raw);
    } catch (SystemException&) {
        return;
    }

    // No lock is held while the owner's callback runs. Its reads wait at most the
    // idle bound, so a client that sends nothing cannot hold the worker.
    raw->SetReadLimit(kIdleLimitMs);
    bool done = true;
    try {
        done = m_pfnCallback.load()(raw, m_pContext.load());
    } catch (...) {
        // Whatever leaves the callback ends this client only: what its transfers
        // throw (the idle bound, a vanished peer), a std::exception, or a value of
        // any other type the owner's code throws. It is dropped below.
    }

    try {
        ScopedLock lock(&m_keptLock);
        m_activeClients.erase(std::remove(m_activeClients.begin(), m_activeClients.end(), raw),
                              m_activeClients.end());
        if (!done) {
            client->SetReadLimit(-1);
            m_keptClients.push_back(std::move(client));
        }
    } catch (SystemException&) {
        // Still listed as active: freeing it would leave the stop a dangling pointer.
        client.release();
        return;
    }
    if (!m_bRunning.load()) {
        try {
            m_callbackEnded.Notify();
        } catch (SystemException&) {
            // The stop's wait then ends at its bound.
        }
    }
}

} // namespace LocalSocket
} // namespace ZT

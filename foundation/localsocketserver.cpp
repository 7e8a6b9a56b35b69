#include "foundation/localsocketserver.h"

#include <algorithm>
#include <chrono>
#include <exception>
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
// After a failed accept the listener pauses this long before it goes on.
constexpr auto kListenerPause = std::chrono::milliseconds(20);
// The leader looks at clients accepted by the others at least this often.
constexpr long long kLeaderTick = 10;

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
        m_pListener->Start(&Server::ListenThreadProc, this);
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
    try {
        self->m_pListenPipe.reset(new NamedPipe(self->m_strName.c_str()));
        self->m_pListenPipe->Open();
    } catch (SystemException&) {
        self->m_pListenPipe.reset();
        return 0;
    }
    // From here on the workers accept on the pipe; those waiting for it are woken.
    std::size_t signals = 0;
    try {
        ScopedLock lock(&self->m_queueLock);
        self->m_bListening = true;
        while (self->SignalFollowerLocked()) {
            ++signals;
        }
    } catch (SystemException&) {
        return 0;
    }
    for (std::size_t i = 0; i < signals; ++i) {
        self->m_semaphore.Notify();
    }
    return 0;
}

std::uint32_t Server::WorkerThreadProc(void* server)
{
    Server* self = static_cast<Server*>(server);
    if (!self) {
        return 0;
    }
    while (self->m_bRunning.load()) {
        std::unique_ptr<NamedPipe> client;
        switch (self->NextTurn(&client)) {
        case Turn::Serve:
            break;
        case Turn::Lead:
            client = self->Lead();
            self->ResignLead();
            break;
        case Turn::Accept:
            client = self->AcceptOne();
            break;
        case Turn::Wait:
            self->AwaitSignal();
            break;
        }
        // The stop closes what is still queued; no callback starts after it.
        if (client && self->m_bRunning.load()) {
            self->Handle(std::move(client));
        }
    }
    return 0;
}

Server::Turn Server::NextTurn(std::unique_ptr<NamedPipe>* client)
{
    try {
        ScopedLock lock(&m_queueLock);
        if (!m_queue.empty()) {
            *client = std::move(m_queue.front());
            m_queue.pop_front();
            return Turn::Serve;
        }
        if (m_bListening && !m_bLeading && (!m_pending.empty() || !m_incoming.empty())) {
            m_bLeading = true;
            return Turn::Lead;
        }
        if (m_bListening) {
            return Turn::Accept;
        }
        // Counted under the same lock that saw nothing to do, so no signal is missed.
        ++m_nFollowers;
        return Turn::Wait;
    } catch (SystemException&) {
        // Without the lock there is nothing to take: wait as if counted.
        return Turn::Wait;
    }
}

void Server::AwaitSignal()
{
    try {
        m_semaphore.Wait();
    } catch (...) {
    }
    try {
        ScopedLock lock(&m_queueLock);
        if (m_nFollowers > 0) {
            --m_nFollowers;
        }
        if (m_nSignalled > 0) {
            --m_nSignalled;
        }
    } catch (SystemException&) {
    }
}

bool Server::SignalFollowerLocked()
{
    if (m_nSignalled >= m_nFollowers) {
        return false; // every waiting follower wakes already; a busy worker looks before it waits
    }
    ++m_nSignalled;
    return true;
}

void Server::ResignLead()
{
    bool signal = false;
    try {
        ScopedLock lock(&m_queueLock);
        m_bLeading = false;
        signal = m_bRunning.load() && SignalFollowerLocked();
    } catch (SystemException&) {
    }
    if (signal) {
        m_semaphore.Notify();
    }
}

void Server::Enqueue(std::vector<std::unique_ptr<NamedPipe>>* clients, std::size_t from)
{
    std::size_t signals = 0;
    {
        ScopedLock lock(&m_queueLock);
        for (std::size_t i = from; i < clients->size(); ++i) {
            m_queue.push_back(std::move((*clients)[i]));
            if (SignalFollowerLocked()) {
                ++signals;
            }
        }
    }
    clients->resize(from);
    try {
        for (std::size_t i = 0; i < signals; ++i) {
            m_semaphore.Notify();
        }
    } catch (SystemException&) {
        // The queued clients are taken by the next worker that looks.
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

std::unique_ptr<NamedPipe> Server::Lead()
{
    // Accepted connections wait here, with the leader, until they have bytes to
    // read or have closed; only then do they reach a callback. One that stays
    // silent for the idle bound is dropped without a callback ever seeing it.
    std::vector<std::unique_ptr<NamedPipe>> ready;
    while (m_bRunning.load()) {
        try {
            {
                ScopedLock lock(&m_queueLock);
                for (Pending& p : m_incoming) {
                    m_pending.push_back(std::move(p));
                }
                m_incoming.clear();
            }
            if (m_pending.empty() && ready.empty()) {
                return nullptr; // nothing silent is left: back to accepting
            }
            const Clock::time_point now = Clock::now();
            long long wait = std::min<long long>(WaitTimeout(), kLeaderTick);
            m_pendingFds.clear();
            for (const Pending& p : m_pending) {
                m_pendingFds.push_back(p.client->Descriptor());
                const long long left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
                wait = std::min(wait, std::max(left, 0LL));
            }
            bool* readable = Readable(m_pendingFds.size());
            bool listenReady = false;
            const int got = platform::PipeWaitForActivity(m_pListenPipe->Descriptor(), m_pendingFds.data(),
                                                          m_pendingFds.size(), wait, &listenReady, readable);
            if (got < 0) {
                throw SystemException(L"ZT::LocalSocket::Server::ListenThreadProc#poll fails.",
                                      platform::GetLastError());
            }
            CollectReady(readable, &ready);
            if (listenReady) {
                AcceptWaiting(&ready);
            }
            if (!ready.empty()) {
                // This worker serves the first itself; the rest go to the others.
                Enqueue(&ready, 1);
                return std::move(ready.front());
            }
        } catch (SystemException&) {
            // A failed accept must not turn into a busy loop; the listening side
            // is opened again in case it was lost. Clients already found ready
            // are kept for the next pass.
            std::this_thread::sleep_for(kListenerPause);
            try {
                m_pListenPipe->Open();
            } catch (SystemException&) {
            }
        }
    }
    return nullptr;
}

bool Server::HasBytesNow(const NamedPipe& client)
{
    const int fd = client.Descriptor();
    bool readable = false;
    bool listenReady = false;
    return platform::PipeWaitForActivity(-1, &fd, 1, 0, &listenReady, &readable) > 0 && readable;
}

std::unique_ptr<NamedPipe> Server::AcceptOne()
{
    std::unique_ptr<NamedPipe> client;
    try {
        client.reset(m_pListenPipe->WaitForConnection(WaitTimeout()));
    } catch (SystemException&) {
        std::this_thread::sleep_for(kListenerPause);
        return nullptr;
    }
    if (!client) {
        return nullptr;
    }
    if (HasBytesNow(*client)) {
        return client;
    }
    // Nothing yet: the leader waits for its bytes.
    try {
        ScopedLock lock(&m_queueLock);
        m_incoming.push_back(
            Pending{std::move(client), Clock::now() + std::chrono::milliseconds(kIdleLimitMs)});
    } catch (SystemException&) {
    }
    return nullptr;
}

void Server::CollectReady(const bool* readable, std::vector<std::unique_ptr<NamedPipe>>* ready)
{
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        Pending& p = m_pending[i];
        if (readable[i]) {
            ready->push_back(std::move(p.client));
        } else if (now < p.deadline) {
            m_pending[kept++] = std::move(p);
        }
        // else: silent for the whole idle bound, closed as the entry goes
    }
    m_pending.resize(kept);
}

void Server::AcceptWaiting(std::vector<std::unique_ptr<NamedPipe>>* ready)
{
    // One client a pass: the other workers accept the rest at the same time.
    std::unique_ptr<NamedPipe> client(m_pListenPipe->WaitForConnection(0));
    if (!client) {
        return;
    }
    if (HasBytesNow(*client)) {
        ready->push_back(std::move(client));
    } else {
        m_pending.push_back(
            Pending{std::move(client), Clock::now() + std::chrono::milliseconds(kIdleLimitMs)});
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
    } catch (Exception&) {
        // What the client's transfers throw (the idle bound, a vanished peer) ends
        // this client only: it is dropped below.
    } catch (Error&) {
    } catch (std::exception&) {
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

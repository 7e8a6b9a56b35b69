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
// How long a worker that just served a client stays awake for the next one.
constexpr auto kHandOverSpin = std::chrono::microseconds(100);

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
    // Every thread has ended: what is still queued or kept is closed.
    m_queue.clear();
    m_keptClients.clear();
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
    // Accepted connections wait here, on the listener, until they have bytes to
    // read or have closed; only then do they take a worker. One that stays silent
    // for the idle bound is dropped without a worker ever seeing it.
    std::vector<Pending> pending;
    std::vector<int> fds;
    std::unique_ptr<bool[]> readable;
    std::size_t readableSize = 0;
    while (self->m_bRunning.load()) {
        try {
            const Clock::time_point now = Clock::now();
            long long wait = self->WaitTimeout();
            fds.clear();
            for (const Pending& p : pending) {
                fds.push_back(p.client->Descriptor());
                const long long left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(p.deadline - now).count() + 1;
                wait = std::min(wait, std::max(left, 0LL));
            }
            if (readableSize < fds.size()) {
                readableSize = fds.size() * 2;
                readable.reset(new bool[readableSize]);
            }
            bool listenReady = false;
            const int ready = platform::PipeWaitForActivity(self->m_pListenPipe->Descriptor(), fds.data(),
                                                            fds.size(), wait, &listenReady, readable.get());
            if (ready < 0) {
                throw SystemException(L"ZT::LocalSocket::Server::ListenThreadProc#poll fails.",
                                      platform::GetLastError());
            }
            self->HandOver(&pending, readable.get());
            // Every client already waiting is taken in one pass (up to the queue's length).
            for (int n = 0; listenReady && n < platform::kPipeListenQueue; ++n) {
                std::unique_ptr<NamedPipe> client(self->m_pListenPipe->WaitForConnection(0));
                if (!client) {
                    break;
                }
                pending.push_back(
                    Pending{std::move(client), Clock::now() + std::chrono::milliseconds(kIdleLimitMs)});
            }
        } catch (SystemException&) {
            // A failed accept must not turn into a busy loop; the listening side
            // is opened again in case it was lost.
            std::this_thread::sleep_for(kListenerPause);
            try {
                self->m_pListenPipe->Open();
            } catch (SystemException&) {
            }
        }
    }
    self->m_pListenPipe.reset();
    return 0;
}

std::uint32_t Server::WorkerThreadProc(void* server)
{
    Server* self = static_cast<Server*>(server);
    if (!self) {
        return 0;
    }
    bool served = false;
    while (self->m_bRunning.load()) {
        if (served) {
            self->AwaitNextBriefly();
        }
        try {
            self->m_semaphore.Wait();
        } catch (...) {
        }
        // The stop closes what is still queued; no callback starts after it.
        if (!self->m_bRunning.load()) {
            break;
        }
        std::unique_ptr<NamedPipe> client = self->TakeQueued();
        served = client != nullptr;
        if (client) {
            self->Handle(std::move(client));
        }
    }
    return 0;
}

void Server::AwaitNextBriefly()
{
    // Clients of one sender follow each other closely: a worker that just served
    // one stays awake a moment, so the next is handed over without a sleep and
    // a wake-up. One such worker is enough; the others sleep at once.
    if (m_bWorkerAwake.exchange(true)) {
        return;
    }
    const Clock::time_point until = Clock::now() + kHandOverSpin;
    while (m_nReleased.load() <= 0 && m_bRunning.load() && Clock::now() < until) {
        std::this_thread::yield();
    }
    m_bWorkerAwake.store(false);
}

void Server::HandOver(std::vector<Pending>* pending, const bool* readable)
{
    const Clock::time_point now = Clock::now();
    std::size_t kept = 0;
    std::size_t queued = 0;
    {
        ScopedLock lock(&m_queueLock);
        for (std::size_t i = 0; i < pending->size(); ++i) {
            Pending& p = (*pending)[i];
            if (readable[i]) {
                m_queue.push_back(std::move(p.client));
                ++queued;
            } else if (now < p.deadline) {
                (*pending)[kept++] = std::move(p);
            }
            // else: silent for the whole idle bound, closed as the entry goes
        }
        pending->resize(kept);
    }
    for (std::size_t i = 0; i < queued; ++i) {
        m_semaphore.Notify();
        m_nReleased.fetch_add(1);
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
        m_nReleased.fetch_sub(1);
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

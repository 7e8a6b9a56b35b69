/*
 * Keeps a count of waiting threads beside the platform semaphore, so that a wake-up can go on
 * until nobody waits. Wait enters the count before it blocks and leaves it once the wait is over,
 * whatever the result. NotifyAll repeats Notify for as long as that count is not zero.
 */
#include "foundation/semaphore.h"

#include "foundation/exception.h"
#include "platform/lasterror.h"
#include "platform/semaphore.h"

namespace ZT {

Semaphore::Semaphore() : m_nWaiters(0)
{
    Init();
}

Semaphore::~Semaphore() = default;

void Semaphore::Init()
{
    // Starts at 0, so a Wait blocks until the first Notify.
    m_hSemaphore = platform::Semaphore::Create(0, 0x7FFFFFFF);
    if (!m_hSemaphore) {
        throw SystemException(L"ZT::Semaphore::Init(...)#CreateSemaphore fails.", platform::GetLastError());
    }
}

void Semaphore::Notify()
{
    if (!m_hSemaphore->Release()) {
        throw SystemException(L"ZT::Semaphore::Notify()#ReleaseSemaphore fails", platform::GetLastError());
    }
}

// The loop may release more often than there are waiters; the surplus stays in the semaphore and
// lets later waits through at once.
void Semaphore::NotifyAll()
{
    // No pause between releases: the woken threads count themselves out meanwhile.
    while (m_nWaiters.load() != 0) {
        Notify();
    }
}

void Semaphore::NotifyStop(std::size_t threads)
{
    for (std::size_t i = 0; i < threads; ++i) {
        Notify();
    }
    NotifyAll();
}

bool Semaphore::Wait(unsigned int milliseconds)
{
    m_nWaiters.fetch_add(1);
    const platform::WaitResult result = m_hSemaphore->Wait(milliseconds);
    // Saved before the count is changed, so that the throw below reports the wait's own error.
    const int error = platform::GetLastError();
    m_nWaiters.fetch_sub(1);
    switch (result) {
    case platform::WaitResult::kSignalled:
        return true;
    case platform::WaitResult::kTimedOut:
        return false;
    default:
        throw SystemException(L"ZT::Semaphore::Wait(...)#WaitForSingleObject fails.", error);
    }
}

} // namespace ZT

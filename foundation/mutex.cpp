/*
 * Turns the non-zero result codes of the platform's recursive lock into SystemException, and ties
 * a lock to a scope so that leaving it by return or by exception unlocks.
 */
#include "foundation/mutex.h"

#include "foundation/exception.h"

namespace ZT {

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

void Mutex::Lock()
{
    const int code = m_criticalSection.Lock();
    if (code != 0) {
        throw SystemException(
            L"ZT::Mutex::Lock()#EnterCriticalSection(LPCRITICAL_SECTION) throw exception. )", code);
    }
}

void Mutex::Unlock()
{
    const int code = m_criticalSection.Unlock();
    if (code != 0) {
        throw SystemException(
            L"ZT::Mutex::Unlock()#LeaveCriticalSection(LPCRITICAL_SECTION) throw exception. )", code);
    }
}

// The pointer must not be null, and the mutex must outlive the holder. If Lock throws, the holder
// was never built, so no unmatched Unlock follows.
ScopedLock::ScopedLock(Mutex* mutex) : m_pMutex(mutex)
{
    m_pMutex->Lock();
}

ScopedLock::~ScopedLock()
{
    try {
        m_pMutex->Unlock();
    } catch (SystemException&) {
    }
}

} // namespace ZT

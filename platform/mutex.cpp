#include "platform/mutex.h"

#include <cerrno>
#include <pthread.h>

namespace platform {

RecursiveMutex::RecursiveMutex() : m_owner(std::thread::id()), m_depth(0) {}

RecursiveMutex::~RecursiveMutex() = default;

int RecursiveMutex::Lock()
{
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread can have stored its own id, so a relaxed read is enough.
    if (m_owner.load(std::memory_order_relaxed) == self) {
        if (m_depth == UINT32_MAX) {
            return EAGAIN;
        }
        ++m_depth;
        return 0;
    }
    const int rc = ::pthread_mutex_lock(m_mutex.native_handle());
    if (rc != 0) {
        return rc;
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return 0;
}

int RecursiveMutex::Unlock()
{
    if (m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return EPERM;
    }
    if (--m_depth > 0) {
        return 0;
    }
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    return ::pthread_mutex_unlock(m_mutex.native_handle());
}

} // namespace platform

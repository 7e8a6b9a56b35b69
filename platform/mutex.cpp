#include "platform/mutex.h"

#include <cerrno>
#include <pthread.h>

namespace platform {

namespace {

constexpr int kSpinCount = 64;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

} // namespace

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
    // Like a critical section's spin count: holders keep it for a few copies, so a
    // short spin saves most sleeps and wake-ups before the blocking wait.
    // The spin only reads while another thread holds it (the owner is stored
    // under the lock), so that waiting threads do not take the line from the holder.
    bool locked = false;
    for (int spin = 0; spin < kSpinCount && !locked; ++spin) {
        locked = m_owner.load(std::memory_order_relaxed) == std::thread::id() &&
                 ::pthread_mutex_trylock(m_mutex.native_handle()) == 0;
        if (!locked) {
            CpuRelax();
        }
    }
    if (!locked) {
        const int rc = ::pthread_mutex_lock(m_mutex.native_handle());
        if (rc != 0) {
            return rc;
        }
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

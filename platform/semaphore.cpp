/*
 * Builds a counting semaphore from a mutex, a condition variable and a counter. Release adds a
 * count and wakes one waiter; Wait sleeps until it can take one or its deadline passes. The count
 * is read and changed only under the mutex once Create has returned the object. Failures are
 * reported through the last error.
 */
#include "platform/semaphore.h"

#include <cerrno>
#include <pthread.h>
#include <time.h>

#include "platform/lasterror.h"

namespace platform {

// The two flags record what was really initialised, so that a Create that stops halfway destroys
// only that.
struct Semaphore::Impl
{
    pthread_mutex_t mutex;
    pthread_cond_t available;
    std::uint32_t count = 0;
    std::uint32_t maximum = 0;
    bool mutexMade = false;
    bool condMade = false;

    ~Impl()
    {
        if (condMade) {
            ::pthread_cond_destroy(&available);
        }
        if (mutexMade) {
            ::pthread_mutex_destroy(&mutex);
        }
    }
};

namespace {

timespec DeadlineAfter(std::uint32_t milliseconds)
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The milliseconds below a full second may carry over. At 10 s and 700000000 ns, a wait of
    // 1500 ms sums to 1200000000 ns here, giving 12 s and 200000000 ns.
    long long nanos = now.tv_nsec + static_cast<long long>(milliseconds % 1000) * 1000000;
    timespec at;
    at.tv_sec =
        now.tv_sec + static_cast<time_t>(milliseconds / 1000) + static_cast<time_t>(nanos / 1000000000);
    at.tv_nsec = static_cast<long>(nanos % 1000000000);
    return at;
}

} // namespace

std::unique_ptr<Semaphore> Semaphore::Create(std::uint32_t initial, std::uint32_t maximum)
{
    if (initial > maximum || maximum == 0) {
        SetLastError(ErrorFromErrno(EINVAL));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->count = initial;
    impl->maximum = maximum;
    int rc = ::pthread_mutex_init(&impl->mutex, nullptr);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    impl->mutexMade = true;
    pthread_condattr_t attr;
    rc = ::pthread_condattr_init(&attr);
    if (rc == 0) {
        // Must be the clock DeadlineAfter reads, since timed waits compare the deadline against
        // it.
        rc = ::pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        if (rc == 0) {
            rc = ::pthread_cond_init(&impl->available, &attr);
        }
        ::pthread_condattr_destroy(&attr);
    }
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    impl->condMade = true;
    return std::unique_ptr<Semaphore>(new Semaphore(std::move(impl)));
}

Semaphore::Semaphore(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Semaphore::~Semaphore() = default;

bool Semaphore::Release()
{
    int rc = ::pthread_mutex_lock(&m_impl->mutex);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return false;
    }
    if (m_impl->count >= m_impl->maximum) {
        rc = EOVERFLOW;
    } else {
        ++m_impl->count;
        rc = ::pthread_cond_signal(&m_impl->available);
    }
    ::pthread_mutex_unlock(&m_impl->mutex);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return false;
    }
    return true;
}

WaitResult Semaphore::Wait(std::uint32_t milliseconds)
{
    int rc = ::pthread_mutex_lock(&m_impl->mutex);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return WaitResult::kFailed;
    }
    // Fixed once before the loop, so repeated wake-ups don't lengthen the total wait.
    const timespec deadline = DeadlineAfter(milliseconds == kWaitForever ? 0 : milliseconds);
    WaitResult result = WaitResult::kSignalled;
    // Checked again after each wake-up, which may be spurious or come after another thread took
    // the count.
    while (m_impl->count == 0) {
        if (milliseconds == kWaitForever) {
            rc = ::pthread_cond_wait(&m_impl->available, &m_impl->mutex);
        } else {
            rc = ::pthread_cond_timedwait(&m_impl->available, &m_impl->mutex, &deadline);
        }
        if (rc == ETIMEDOUT) {
            // A count that arrived just as the time ran out is still taken: result stays
            // kSignalled.
            if (m_impl->count == 0) {
                result = WaitResult::kTimedOut;
            }
            break;
        }
        if (rc != 0 && rc != EINTR) {
            SetLastError(ErrorFromErrno(rc));
            result = WaitResult::kFailed;
            break;
        }
    }
    if (result == WaitResult::kSignalled) {
        --m_impl->count;
    }
    ::pthread_mutex_unlock(&m_impl->mutex);
    return result;
}

} // namespace platform

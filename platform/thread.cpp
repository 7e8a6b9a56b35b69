/*
 * Runs a function on a detached pthread and lets other threads wait for its end. CreateThread
 * passes a heap-allocated ThreadStart to the new thread, which deletes it after the body; the
 * creator deletes it only when pthread_create or the attribute setup failed. Run and Wait meet in
 * the shared handle, whose m_id and m_done are guarded by m_mutex.
 */
#include "platform/thread.h"

#include <cerrno>
#include <pthread.h>

#include "platform/lasterror.h"

namespace platform {

// What the new thread receives; it owns one reference to the handle.
struct ThreadStart
{
    std::shared_ptr<ThreadHandle> handle;
    std::function<void()> body;

    static void* Run(void* parameter)
    {
        ThreadStart* start = static_cast<ThreadStart*>(parameter);
        {
            std::lock_guard<std::mutex> guard(start->handle->m_mutex);
            start->handle->m_id = std::this_thread::get_id();
        }
        start->body();
        // The body's captures go before anyone is told the thread has finished.
        start->body = nullptr;
        // Moved to a local first, because the mutex and condition variable are still needed after
        // start is deleted, and this may be the last reference.
        std::shared_ptr<ThreadHandle> handle = std::move(start->handle);
        delete start;
        {
            std::lock_guard<std::mutex> guard(handle->m_mutex);
            handle->m_done = true;
        }
        handle->m_finished.notify_all();
        return nullptr;
    }
};

ThreadHandle::ThreadHandle() : m_done(false) {}

bool ThreadHandle::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A thread waiting for itself would never wake, since m_done is set only after its body
    // returns.
    if (!m_done && m_id == std::this_thread::get_id()) {
        SetLastError(ErrorFromErrno(EDEADLK));
        return false;
    }
    m_finished.wait(lock, [this] { return m_done; });
    return true;
}

std::shared_ptr<ThreadHandle> CreateThread(std::function<void()> body)
{
    auto handle = std::make_shared<ThreadHandle>();
    ThreadStart* start = new ThreadStart{handle, std::move(body)};
    pthread_attr_t attr;
    int rc = ::pthread_attr_init(&attr);
    if (rc == 0) {
        rc = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (rc == 0) {
            pthread_t id;
            rc = ::pthread_create(&id, &attr, &ThreadStart::Run, start);
        }
        ::pthread_attr_destroy(&attr);
    }
    if (rc != 0) {
        delete start;
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    return handle;
}

} // namespace platform

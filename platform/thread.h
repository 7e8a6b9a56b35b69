#pragma once
// Threads that nobody has to join: the started thread is detached, and the
// handle stays valid for as long as anyone holds it, so an owner may drop its
// handle while the thread still runs, and any other thread may wait for it.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class ThreadHandle
{
public:
    ThreadHandle();
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    // Waits without limit until the thread's body has returned; at once when it
    // has. False with the last error set (EDEADLK) when called on the thread itself.
    bool Wait();

private:
    friend struct ThreadStart;

    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::thread::id m_id;
    bool m_done;
};

// Starts a thread with the default stack that runs body once. Null with the
// last error set when no thread could be created.
std::shared_ptr<ThreadHandle> CreateThread(std::function<void()> body);

} // namespace platform

#pragma once
// One procedure on one new thread.
#include <cstdint>
#include <memory>

namespace platform {
class ThreadHandle;
}

// A thread procedure; its result is ignored.
typedef std::uint32_t (*THREAD_PROC_PTR)(void*);

namespace ZT {

class Thread
{
public:
    Thread();
    // Lets go of the thread without waiting: a thread still running goes on.
    virtual ~Thread();

    bool Start(THREAD_PROC_PTR procedure, void* argument);
    // Waits without limit; at once without a thread or when it has ended.
    // Must not be called on the thread itself (that fails with a SystemException).
    void Join();

    // 0 idle, 1 running, 2 finished; written by the new thread, read without a lock.
    std::int32_t GetState() const;

private:
    // What the started thread shares with the object, so that the object may go first.
    struct Shared;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    static std::uint32_t ThreadProc(void* parameter);

    std::shared_ptr<platform::ThreadHandle> m_hThread;
    std::shared_ptr<Shared> m_pShared; // state, procedure and argument
};

} // namespace ZT

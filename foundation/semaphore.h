#pragma once
// A counting semaphore that also counts the threads waiting on it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {
class Semaphore;
}

namespace ZT {

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();

    void Init();
    void Notify();
    // Releases while any thread is counted as waiting; wakes only threads already counted.
    void NotifyAll();
    // The stop of a pool whose running flag is already cleared: one release for each of the
    // given threads, whether it waits already or has tested the flag and not yet begun to
    // wait, then NotifyAll for any still counted as waiting.
    void NotifyStop(std::size_t threads);
    // True when a count was taken, false on time-out; 0xFFFFFFFF waits without limit.
    bool Wait(unsigned int milliseconds = 0xFFFFFFFF);

private:
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    std::unique_ptr<platform::Semaphore> m_hSemaphore;
    std::atomic<std::uint64_t> m_nWaiters;
};

} // namespace ZT

#pragma once
// A re-entrant mutex whose failures are error codes instead of exceptions.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

class RecursiveMutex
{
public:
    RecursiveMutex();
    ~RecursiveMutex();
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // 0, or the error code of the failed lock (EAGAIN when held too often).
    int Lock();
    // 0, or the error code (EPERM when the calling thread does not hold it).
    int Unlock();

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner;
    std::uint32_t m_depth;
};

} // namespace platform

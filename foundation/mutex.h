#pragma once
// A re-entrant lock, and a holder of it for the length of a scope.
#include "platform/mutex.h"

namespace ZT {

class Mutex
{
public:
    Mutex();
    // Must not run while the mutex is held.
    virtual ~Mutex();

    // Each Lock needs one Unlock on the same thread.
    void Lock();
    void Unlock();

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    platform::RecursiveMutex m_criticalSection;
};

class ScopedLock
{
public:
    explicit ScopedLock(Mutex* mutex);
    // A failed unlock is dropped: it never leaves the destructor.
    ~ScopedLock();

private:
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    Mutex* m_pMutex;
};

} // namespace ZT

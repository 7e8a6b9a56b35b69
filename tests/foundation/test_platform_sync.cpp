// The platform's semaphore, mutex and thread stand-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "platform/lasterror.h"
#include "platform/mutex.h"
#include "platform/semaphore.h"
#include "platform/thread.h"

TEST(PlatformSemaphore, ReleaseStopsAtTheMaximum)
{
    // The count starts at 0 with a maximum of 2. Two releases fill it and the third is refused
    // without changing it, so exactly two waits succeed afterwards.
    auto semaphore = platform::Semaphore::Create(0, 2);
    ASSERT_TRUE(semaphore);
    EXPECT_TRUE(semaphore->Release());
    EXPECT_TRUE(semaphore->Release());
    EXPECT_FALSE(semaphore->Release());
    EXPECT_EQ(EOVERFLOW, platform::GetLastError());
    EXPECT_EQ(platform::WaitResult::kSignalled, semaphore->Wait(0));
    // One count is still left, so the unlimited wait returns at once.
    EXPECT_EQ(platform::WaitResult::kSignalled, semaphore->Wait(platform::kWaitForever));
    EXPECT_EQ(platform::WaitResult::kTimedOut, semaphore->Wait(0));
    EXPECT_EQ(platform::WaitResult::kTimedOut, semaphore->Wait(5));
}

TEST(PlatformSemaphore, InitialCountAndBadLimits)
{
    auto semaphore = platform::Semaphore::Create(1, 0x7FFFFFFF);
    ASSERT_TRUE(semaphore);
    EXPECT_EQ(platform::WaitResult::kSignalled, semaphore->Wait(0));
    // An initial count above the maximum, or a maximum of zero, yields no semaphore at all.
    EXPECT_FALSE(platform::Semaphore::Create(3, 2));
    EXPECT_FALSE(platform::Semaphore::Create(0, 0));
}

TEST(PlatformMutex, ReentrantAndOwned)
{
    platform::RecursiveMutex mutex;
    EXPECT_EQ(0, mutex.Lock());
    EXPECT_EQ(0, mutex.Lock());
    EXPECT_EQ(0, mutex.Unlock());
    EXPECT_EQ(0, mutex.Unlock());
    // Two locks were matched by two unlocks, so the thread no longer owns the mutex and a further
    // unlock is refused.
    EXPECT_EQ(EPERM, mutex.Unlock());
}

TEST(PlatformThread, WaitAfterTheHandleOutlivesTheStarter)
{
    std::atomic<int> ran{0};
    auto handle = platform::CreateThread([&ran] { ran.fetch_add(1); });
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->Wait());
    // Waiting does not use the handle up: a second wait on the finished thread succeeds too, and
    // the body has still run only once.
    EXPECT_TRUE(handle->Wait());
    EXPECT_EQ(1, ran.load());
}

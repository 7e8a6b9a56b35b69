// ZT::Semaphore, ZT::Mutex and ZT::ScopedLock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/exception.h"
#include "foundation/mutex.h"
#include "foundation/semaphore.h"
#include "support/thrown.h"

using testing_support::ErrorNumberOf;
using testing_support::ErrorOf;
using testing_support::ThrownError;

TEST(Semaphore, WaitZeroOnAnEmptyCountReturnsFalse)
{
    // A new semaphore starts at zero, and a wait of 0 only tries the count without blocking.
    ZT::Semaphore semaphore;
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Semaphore, OneNotifyLetsOneWaitThrough)
{
    ZT::Semaphore semaphore;
    // The notification comes before any wait, so it must be stored in the count. The first wait
    // uses it up.
    semaphore.Notify();
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Semaphore, CountsAccumulate)
{
    ZT::Semaphore semaphore;
    for (int i = 0; i < 3; ++i) {
        semaphore.Notify();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(semaphore.Wait(0)) << i;
    }
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Semaphore, TimedWaitWaitsItsTimeOnAnEmptyCount)
{
    ZT::Semaphore semaphore;
    // A steady clock is needed because the system clock can be adjusted during the wait.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.Wait(60));
    // A time-out never comes early.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(60));
}

TEST(Semaphore, WaitWithoutLimitReturnsWhenNotified)
{
    ZT::Semaphore semaphore;
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke.store(semaphore.Wait()); });
    // Either order works: if this runs before the thread reaches Wait, the count is kept and the
    // wait returns at once.
    semaphore.Notify();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(Semaphore, NotifyAllWithoutWaitersReleasesNothing)
{
    ZT::Semaphore semaphore;
    // Unlike Notify, this must not store anything for later when nobody is waiting, or the next
    // wait would pass.
    semaphore.NotifyAll();
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Semaphore, NotifyAllWakesEveryCountedWaiter)
{
    constexpr int kWaiters = 6;
    ZT::Semaphore semaphore;
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            // The long limit turns a lost wake-up into a counted time-out instead of a test that
            // hangs.
            if (semaphore.Wait(30000)) {
                woken.fetch_add(1);
            } else {
                timedOut.fetch_add(1);
            }
        });
    }
    // NotifyAll wakes only threads already inside Wait: repeat it until all came out.
    while (woken.load() + timedOut.load() < kWaiters) {
        semaphore.NotifyAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : waiters) {
        t.join();
    }
    EXPECT_EQ(kWaiters, woken.load());
    EXPECT_EQ(0, timedOut.load());
}

TEST(Semaphore, ProducerAndConsumerAgreeOnTheCount)
{
    constexpr int kItems = 2000;
    ZT::Semaphore semaphore;
    std::atomic<int> taken{0};
    std::thread consumer([&] {
        for (int i = 0; i < kItems; ++i) {
            // The consumer makes one wait per item and carries on after a time-out, so a lost
            // notification shows up as a total below 2000.
            if (semaphore.Wait(30000)) {
                taken.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < kItems; ++i) {
        semaphore.Notify();
    }
    consumer.join();
    EXPECT_EQ(kItems, taken.load());
    // Nothing may be left over either, which would mean a notification was counted twice.
    EXPECT_FALSE(semaphore.Wait(0));
}

TEST(Mutex, SameThreadLocksTwiceAndMustUnlockTwice)
{
    ZT::Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Lock();
        entered.store(true);
        mutex.Unlock();
    });
    mutex.Unlock();
    // Still held once: the other thread stays out.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The first unlock only lowers the hold from two to one. A correct mutex passes this check
    // however late the other thread starts.
    EXPECT_FALSE(entered.load());
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(Mutex, UnlockWithoutLockReportsItsErrorCode)
{
    ZT::Mutex mutex;
    // Unlocking a mutex nobody holds must throw. The message is compared in full, so any change to
    // its wording shows up here.
    const ThrownError e = ErrorOf<ZT::SystemException>([&] { mutex.Unlock(); });
    EXPECT_EQ(L"ZT::Mutex::Unlock()#LeaveCriticalSection(LPCRITICAL_SECTION) throw exception. )", e.message);
    EXPECT_EQ(1, e.number); // EPERM
    // The failed unlock left it usable.
    mutex.Lock();
    mutex.Unlock();
}

TEST(Mutex, UnlockByAnotherThreadIsRefused)
{
    ZT::Mutex mutex;
    mutex.Lock();
    int number = 0;
    // The plain int is enough because it is read only after join, which makes the other thread's
    // write visible.
    std::thread other([&] { number = ErrorNumberOf([&] { mutex.Unlock(); }); });
    other.join();
    EXPECT_EQ(1, number);
    // The refusal must not have cost the owner its hold, so this unlock still succeeds.
    mutex.Unlock();
}

TEST(ScopedLock, HoldsForTheScope)
{
    ZT::Mutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                // The lock lives for one pass of the loop, so the threads take turns 5000 times
                // each instead of running one after the other.
                ZT::ScopedLock lock(&mutex);
                ++counter; // plain: the lock is what keeps it whole
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Four threads at 5000 make 20000. Two increments that overlapped would lose one and leave the
    // total short.
    EXPECT_EQ(4 * 5000, counter);
}

TEST(ScopedLock, NestsOnTheSameMutex)
{
    ZT::Mutex mutex;
    {
        ZT::ScopedLock outer(&mutex);
        // The same thread takes a second hold. The destructors run inner first, each giving up
        // one, and if one remained the thread below would block and join would never return.
        ZT::ScopedLock inner(&mutex);
    }
    // Both released: another thread gets it.
    std::thread other([&] { ZT::ScopedLock lock(&mutex); });
    other.join();
}

TEST(ScopedLock, FailedUnlockNeverLeavesTheDestructor)
{
    ZT::Mutex mutex;
    // Destructors are noexcept by default, so an exception escaping from this one would end the
    // program. ScopedLock therefore has to swallow the failed unlock itself.
    EXPECT_NO_THROW({
        ZT::ScopedLock lock(&mutex);
        mutex.Unlock(); // the destructor's unlock now fails
    });
    // The refused second unlock must leave the mutex free and usable.
    mutex.Lock();
    mutex.Unlock();
}

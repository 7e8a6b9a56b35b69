// ZT::Thread: start, refused starts, joins, and an object that goes before its thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

#include "foundation/exception.h"
#include "foundation/thread.h"
#include "support/child_process.h"
#include "support/thrown.h"

using testing_support::ErrorOf;

namespace {

// A one-way switch that a procedure can wait on.
class Gate
{
public:
    // Notifies under the lock: a waiter may destroy the gate as soon as it sees it open.
    void Open()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void WaitOpen()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

struct Trial
{
    std::atomic<int> calls{0};
    std::atomic<int> seenState{-1};
    ZT::Thread* thread = nullptr; // for procedures that look at their own object
    Gate started;                 // opened by the procedure
    Gate release;                 // the procedure waits for it
    Gate finished;                // opened as the procedure's last step
};

std::uint32_t Count(void* argument)
{
    static_cast<Trial*>(argument)->calls.fetch_add(1);
    return 0;
}

std::uint32_t CountOther(void* argument)
{
    static_cast<Trial*>(argument)->calls.fetch_add(100);
    return 0;
}

std::uint32_t Hold(void* argument)
{
    Trial* run = static_cast<Trial*>(argument);
    run->calls.fetch_add(1);
    if (run->thread) {
        run->seenState.store(run->thread->GetState());
    }
    run->started.Open();
    run->release.WaitOpen();
    run->finished.Open();
    return 0;
}

std::uint32_t JoinSelf(void* argument)
{
    Trial* run = static_cast<Trial*>(argument);
    run->started.WaitOpen(); // until the owner has stored its object
    try {
        run->thread->Join();
        run->seenState.store(-2);
    } catch (ZT::SystemException& e) {
        if (std::wstring(e.GetErrMsg()) == L"Thread::Join()#WaitForSingleObject fails.") {
            run->seenState.store(e.GetErrNum());
        }
    }
    return 0;
}

} // namespace

TEST(Thread, NewObjectIsIdleAndJoinReturnsAtOnce)
{
    ZT::Thread thread;
    EXPECT_EQ(0, thread.GetState());
    thread.Join();
    thread.Join();
    EXPECT_EQ(0, thread.GetState());
}

TEST(Thread, NullProcedureThrowsAndChangesNothing)
{
    ZT::Thread thread;
    Trial run;
    EXPECT_EQ(L"Thread::Start(THREAD_PROC_PTR, void*)#Parameter fails.",
              ErrorOf<ZT::Error>([&] { thread.Start(nullptr, &run); }).message);
    EXPECT_EQ(0, thread.GetState());
    // No thread was kept: a real start still goes through.
    ASSERT_TRUE(thread.Start(&Count, &run));
    thread.Join();
    EXPECT_EQ(1, run.calls.load());
}

TEST(Thread, StateGoesFromRunningToFinished)
{
    ZT::Thread thread;
    Trial run;
    run.thread = &thread;
    ASSERT_TRUE(thread.Start(&Hold, &run));
    run.started.WaitOpen();
    EXPECT_EQ(1, run.seenState.load()); // as the procedure saw it
    EXPECT_EQ(1, thread.GetState());
    run.release.Open();
    thread.Join();
    EXPECT_EQ(2, thread.GetState());
    EXPECT_EQ(1, run.calls.load());
}

TEST(Thread, SecondStartIsRefusedWhileRunningAndAfterTheEnd)
{
    ZT::Thread thread;
    Trial run;
    ASSERT_TRUE(thread.Start(&Hold, &run));
    run.started.WaitOpen();
    EXPECT_FALSE(thread.Start(&CountOther, &run));
    run.release.Open();
    thread.Join();
    EXPECT_FALSE(thread.Start(&CountOther, &run));
    thread.Join();
    // Neither refused start ran or replaced the procedure.
    EXPECT_EQ(1, run.calls.load());
    EXPECT_EQ(2, thread.GetState());
}

TEST(Thread, JoinTwiceAndAfterTheEnd)
{
    ZT::Thread thread;
    Trial run;
    ASSERT_TRUE(thread.Start(&Count, &run));
    thread.Join();
    EXPECT_EQ(2, thread.GetState());
    thread.Join();
    thread.Join();
    EXPECT_EQ(1, run.calls.load());
}

TEST(Thread, JoinFromAnotherThreadThanTheOwner)
{
    ZT::Thread worker;
    ZT::Thread waiter;
    Trial run;
    ASSERT_TRUE(worker.Start(&Hold, &run));
    struct Both
    {
        ZT::Thread* worker;
        std::atomic<bool> joined{false};
    } both{&worker};
    ASSERT_TRUE(waiter.Start(
        [](void* argument) -> std::uint32_t {
            Both* b = static_cast<Both*>(argument);
            b->worker->Join();
            b->joined.store(true);
            return 0;
        },
        &both));
    run.release.Open();
    waiter.Join();
    EXPECT_TRUE(both.joined.load());
    EXPECT_EQ(2, worker.GetState());
    worker.Join();
}

TEST(Thread, JoinOnItsOwnThreadFailsInsteadOfHanging)
{
    ZT::Thread thread;
    Trial run;
    run.thread = &thread;
    ASSERT_TRUE(thread.Start(&JoinSelf, &run));
    run.started.Open();
    thread.Join();
    EXPECT_EQ(35, run.seenState.load()); // EDEADLK
}

TEST(Thread, DestroyingARunningObjectLetsTheProcedureFinish)
{
    Trial run;
    auto thread = std::make_unique<ZT::Thread>();
    ASSERT_TRUE(thread->Start(&Hold, &run));
    run.started.WaitOpen();
    thread.reset(); // returns at once, while the procedure still runs
    run.release.Open();
    run.finished.WaitOpen();
    EXPECT_EQ(1, run.calls.load());
}

TEST(Thread, ObjectMayGoBeforeItsThreadHasBegun)
{
    Trial run;
    for (int i = 0; i < 20; ++i) {
        ZT::Thread thread;
        ASSERT_TRUE(thread.Start(&Count, &run));
    }
    // Each procedure still runs once; wait for all of them.
    while (run.calls.load() < 20) {
        std::this_thread::yield();
    }
    EXPECT_EQ(20, run.calls.load());
}

TEST(Thread, ManyThreadsRunTheirProcedureOnce)
{
    constexpr int kThreads = 16;
    Trial run;
    ZT::Thread threads[kThreads];
    for (ZT::Thread& t : threads) {
        ASSERT_TRUE(t.Start(&Count, &run));
    }
    for (ZT::Thread& t : threads) {
        t.Join();
        EXPECT_EQ(2, t.GetState());
    }
    EXPECT_EQ(kThreads, run.calls.load());
}

TEST(Thread, AThreadThatCannotBeCreatedKeepsItsOwnErrorNumber)
{
    // A default stack no system can map: pthread_create fails with EAGAIN, which is
    // a shortage of resources and must not read as access denied (13).
    const std::string failure = testing_support::RunInChild([]() -> std::string {
        pthread_attr_t attr;
        if (::pthread_getattr_default_np(&attr) != 0 ||
            ::pthread_attr_setstacksize(&attr, std::size_t(1) << 46) != 0 ||
            ::pthread_setattr_default_np(&attr) != 0) {
            return "cannot set the default stack size";
        }
        Trial run;
        ZT::Thread thread;
        try {
            thread.Start(&Count, &run);
        } catch (ZT::SystemException& e) {
            if (std::wstring(e.GetErrMsg()) != L"Thread::Start(THREAD_PRCO_PTR, void*)#CreateThread fails.") {
                return "wrong message";
            }
            return e.GetErrNum() == EAGAIN ? "" : "number " + std::to_string(e.GetErrNum());
        }
        return "the thread was created";
    });
    EXPECT_EQ("", failure);
}

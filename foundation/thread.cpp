/*
 * Runs a procedure on a new platform thread and publishes its progress as a state number. Start
 * fills the shared block and then creates the thread; ThreadProc reads the block, sets state 1,
 * calls the procedure and sets state 2. The handle stays set after the thread has ended, so an
 * object starts at most one thread, and a further Start returns false.
 */
#include "foundation/thread.h"

#include <atomic>

#include "foundation/exception.h"
#include "platform/lasterror.h"
#include "platform/thread.h"

namespace ZT {

struct Thread::Shared
{
    std::atomic<std::int32_t> state{0};
    THREAD_PROC_PTR procedure = nullptr;
    void* argument = nullptr;
};

Thread::Thread() : m_pShared(std::make_shared<Shared>()) {}

Thread::~Thread()
{
    m_hThread.reset();
}

bool Thread::Start(THREAD_PROC_PTR procedure, void* argument)
{
    if (!procedure) {
        throw Error(L"Thread::Start(THREAD_PROC_PTR, void*)#Parameter fails.");
    }
    if (m_hThread) {
        return false;
    }
    // Both fields are written before the thread is created, so it can read them without a lock.
    m_pShared->procedure = procedure;
    m_pShared->argument = argument;
    if (m_pShared->state.load() == 1) {
        return false;
    }
    // The new thread holds its own reference to the shared block.
    std::shared_ptr<Shared> shared = m_pShared;
    m_hThread = platform::CreateThread([shared] { ThreadProc(shared.get()); });
    if (!m_hThread) {
        throw SystemException(L"Thread::Start(THREAD_PRCO_PTR, void*)#CreateThread fails.",
                              platform::GetLastError());
    }
    // The state may still be 0 here, because the new thread sets 1 itself when it gets to run.
    return true;
}

void Thread::Join()
{
    if (!m_hThread) {
        return;
    }
    if (!m_hThread->Wait()) {
        throw SystemException(L"Thread::Join()#WaitForSingleObject fails.", platform::GetLastError());
    }
}

std::int32_t Thread::GetState() const
{
    return m_pShared->state.load();
}

std::uint32_t Thread::ThreadProc(void* parameter)
{
    Shared* shared = static_cast<Shared*>(parameter);
    if (!shared) {
        return 0;
    }
    const THREAD_PROC_PTR procedure = shared->procedure;
    shared->state.store(1);
    if (procedure) {
        procedure(shared->argument);
    }
    // Set only after the procedure has returned, so state 2 means that the argument is no longer
    // used by this call.
    shared->state.store(2);
    return 0;
}

} // namespace ZT

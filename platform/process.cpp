#include "platform/process.h"

#include <atomic>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// The id is asked for on every log line; it changes only in a forked child.
std::atomic<std::uint32_t> g_processId{0};
thread_local std::uint32_t t_threadId = 0;

void ForgetIds()
{
    g_processId.store(0);
    t_threadId = 0;
}

} // namespace

std::uint32_t CurrentProcessId()
{
    static const bool registered = RegisterForkHandlers(nullptr, nullptr, ForgetIds);
    std::uint32_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0 || !registered) {
        pid = static_cast<std::uint32_t>(::getpid());
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

bool RegisterForkHandlers(void (*prepare)(), void (*parent)(), void (*child)())
{
    return ::pthread_atfork(prepare, parent, child) == 0;
}

std::uint32_t CurrentThreadId()
{
    if (t_threadId == 0) {
        t_threadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    }
    return t_threadId;
}

} // namespace platform

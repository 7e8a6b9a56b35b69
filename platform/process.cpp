#include "platform/process.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

std::uint32_t CurrentThreadId()
{
    thread_local const std::uint32_t tid = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    return tid;
}

} // namespace platform

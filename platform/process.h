#pragma once
#include <cstdint>

namespace platform {

std::uint32_t CurrentProcessId();
// The kernel's id of the calling thread (what a user sees in ps/top).
std::uint32_t CurrentThreadId();

// Handlers run around every fork of the process, from the forking thread
// (pthread_atfork): prepare before it, in the reverse order of registration;
// parent and child after it, in the parent and in the new process (whose only
// thread is the forking one), in the order of registration. Null skips one.
// False when they could not be registered.
bool RegisterForkHandlers(void (*prepare)(), void (*parent)(), void (*child)());

} // namespace platform

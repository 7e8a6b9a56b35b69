#pragma once
#include <cstdint>

namespace platform {

std::uint32_t CurrentProcessId();
// The kernel's id of the calling thread (what a user sees in ps/top).
std::uint32_t CurrentThreadId();

} // namespace platform

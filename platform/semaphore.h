#pragma once
// A counting semaphore whose time-outs run on the monotonic clock.
#include <cstdint>
#include <memory>

namespace platform {

// A wait time that never ends.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFF;

enum class WaitResult
{
    kSignalled, // a count was taken
    kTimedOut,
    kFailed, // the last error says why
};

class Semaphore
{
public:
    // Null with the last error set when it cannot be made, or when initial is above maximum.
    static std::unique_ptr<Semaphore> Create(std::uint32_t initial, std::uint32_t maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds one to the count; false with the last error set (EOVERFLOW) at the maximum.
    bool Release();
    // Takes one from the count, waiting up to the given time for it (kWaitForever: no limit).
    WaitResult Wait(std::uint32_t milliseconds);

private:
    struct Impl;
    explicit Semaphore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

} // namespace platform

#pragma once
#include <cstdint>

namespace platform {

// The broken-down local time, as the Windows SYSTEMTIME has it.
struct SystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;     // 1..12
    std::uint16_t dayOfWeek = 0; // 0 Sunday
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

// One clock reading gives both the local fields and the milliseconds.
SystemTime GetLocalTime();

// The parts of GetLocalTime, for callers that reuse the fields of a second:
// the wall clock's seconds and milliseconds, and the local fields of a reading.
void GetRealTime(std::int64_t* seconds, std::uint16_t* milliseconds);
SystemTime LocalTimeOf(std::int64_t seconds, std::uint16_t milliseconds);

// 100-nanosecond intervals since 1601-01-01 of the broken-down time taken as it
// stands (no time-zone correction). False when the fields are out of range.
bool SystemTimeToFileTime(const SystemTime& time, std::uint64_t* fileTime);

} // namespace platform

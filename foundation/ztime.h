#pragma once
#include <cstdint>

#include "platform/localtime.h"

namespace ZT {

// The local time: the broken-down fields, its FILETIME and Unix seconds.
// Both counts take the local wall-clock time as it stands (no time-zone correction).
struct Time
{
    Time();

    static Time FromSystemTime(const platform::SystemTime& st);
    static Time Now();

    std::uint32_t year;
    std::uint32_t month;
    std::uint32_t dayOfWeek;
    std::uint32_t day;
    std::uint32_t hour;
    std::uint32_t minute;
    std::uint32_t second;
    std::uint32_t milliseconds;
    std::uint32_t fileTimeLow;
    std::uint32_t fileTimeHigh;
    std::int64_t unixSeconds;
};

} // namespace ZT

/*
 * Reads the wall clock, splits its seconds into local calendar fields, and separately turns such
 * fields into a count of 100-nanosecond steps since 1601. The count treats the fields as UTC, so
 * local fields give a value shifted by the zone's offset. The code keeps no state of its own
 * between calls.
 */
#include "platform/localtime.h"

#include <ctime>

namespace platform {

// Milliseconds are cut off, not rounded, so 999999999 nanoseconds give 999 and never spill into
// the next second.
void GetRealTime(std::int64_t* seconds, std::uint16_t* milliseconds)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    *seconds = static_cast<std::int64_t>(now.tv_sec);
    *milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
}

SystemTime LocalTimeOf(std::int64_t seconds, std::uint16_t milliseconds)
{
    const time_t when = static_cast<time_t>(seconds);
    tm local{};
    ::localtime_r(&when, &local);
    SystemTime st;
    st.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    st.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    st.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    st.day = static_cast<std::uint16_t>(local.tm_mday);
    st.hour = static_cast<std::uint16_t>(local.tm_hour);
    st.minute = static_cast<std::uint16_t>(local.tm_min);
    st.second = static_cast<std::uint16_t>(local.tm_sec);
    st.milliseconds = milliseconds;
    return st;
}

SystemTime GetLocalTime()
{
    std::int64_t seconds = 0;
    std::uint16_t milliseconds = 0;
    GetRealTime(&seconds, &milliseconds);
    return LocalTimeOf(seconds, milliseconds);
}

bool SystemTimeToFileTime(const SystemTime& time, std::uint64_t* fileTime)
{
    if (!fileTime || time.year < 1601 || time.year > 30827 || time.month < 1 || time.month > 12 ||
        time.day < 1 || time.day > 31 || time.hour > 23 || time.minute > 59 || time.second > 59 ||
        time.milliseconds > 999) {
        return false;
    }
    tm broken{};
    broken.tm_year = time.year - 1900;
    broken.tm_mon = time.month - 1;
    broken.tm_mday = time.day;
    broken.tm_hour = time.hour;
    broken.tm_min = time.minute;
    broken.tm_sec = time.second;
    // The fields are read as UTC, and timegm rewrites them: 31 April comes back as 1 May, which
    // the comparison below detects.
    const time_t seconds = ::timegm(&broken);
    // timegm normalises; a day past the month's end does not convert.
    if (broken.tm_mday != time.day || broken.tm_mon != time.month - 1) {
        return false;
    }
    // Moves the count from 1970 back to 1601, so years before 1970 also end up non-negative. One
    // millisecond after the start of 1970 gives 116444736000010000.
    const std::int64_t since1601 = static_cast<std::int64_t>(seconds) + 11644473600LL;
    *fileTime = static_cast<std::uint64_t>(since1601) * 10000000ULL + time.milliseconds * 10000ULL;
    return true;
}

} // namespace platform

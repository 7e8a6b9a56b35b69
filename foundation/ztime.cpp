/*
 * Copies a broken-down time field by field and derives a FILETIME and Unix seconds from it; Now
 * feeds it the current local time.
 */
#include "foundation/ztime.h"

namespace ZT {

Time::Time()
    : year(0), month(0), dayOfWeek(0), day(0), hour(0), minute(0), second(0), milliseconds(0), fileTimeLow(0),
      fileTimeHigh(0), unixSeconds(0)
{
}

Time Time::FromSystemTime(const platform::SystemTime& st)
{
    Time t;
    t.year = st.year;
    t.month = st.month;
    t.dayOfWeek = st.dayOfWeek;
    t.day = st.day;
    t.hour = st.hour;
    t.minute = st.minute;
    t.second = st.second;
    t.milliseconds = st.milliseconds;
    std::uint64_t fileTime = 0;
    // When the conversion fails, the three derived values keep the constructor's 0.
    if (platform::SystemTimeToFileTime(st, &fileTime)) {
        t.fileTimeLow = static_cast<std::uint32_t>(fileTime & 0xFFFFFFFFu);
        t.fileTimeHigh = static_cast<std::uint32_t>(fileTime >> 32);
        // FILETIME counts 100-nanosecond steps from 1601, and 11644473600 seconds lie between 1601
        // and 1970, so 116444736000000000 gives 0.
        t.unixSeconds = static_cast<std::int64_t>(fileTime / 10000000ULL) - 11644473600LL;
    }
    return t;
}

Time Time::Now()
{
    return FromSystemTime(platform::GetLocalTime());
}

} // namespace ZT

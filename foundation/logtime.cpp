/*
 * Joins three pieces into the prefix of a log line: a per-thread copy of the current second's
 * text, the milliseconds in fresh decimal, and a per-thread copy of the id text. FormatLinePrefix
 * rebuilds a copy only when its key no longer matches. Both copies are thread-local, so no lock is
 * needed. Numbers are written without padding, so each piece's length varies and is stored beside
 * its text.
 */
#include "foundation/logtime.h"

#include <cstdint>
#include <cwchar>

#include "platform/localtime.h"
#include "platform/process.h"

namespace ZT {

namespace LogTime {

namespace {

// Returns the position after the last digit, so that calls can be chained; no terminator is
// written. Remainders come out lowest digit first, so 305 is held as 5, 0, 3 and copied out
// backwards. Zero still gives one digit, because the loop tests at its end.
wchar_t* Decimal(wchar_t* out, std::uint64_t value)
{
    // A 64-bit value has at most 20 decimal digits, so 24 places are enough.
    wchar_t digits[24];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

// "[Y-M-D h:m:s." of one second, for the thread that formatted it last.
struct SecondText
{
    bool valid = false;
    std::int64_t seconds = 0;
    std::size_t length = 0;
    wchar_t text[48];
};

thread_local SecondText t_second;

// "][pid:tid]" of the thread that formatted it last; a fork changes the pid.
struct IdsText
{
    std::uint32_t processId = 0;
    std::uint32_t threadId = 0;
    std::size_t length = 0;
    wchar_t text[32];
};

thread_local IdsText t_ids;

} // namespace

std::size_t FormatLinePrefix(wchar_t* out)
{
    std::int64_t seconds = 0;
    std::uint16_t milliseconds = 0;
    platform::GetRealTime(&seconds, &milliseconds);
    SecondText& cached = t_second;
    // The flag is tested as well as the key, because 0 is itself a possible second.
    if (!cached.valid || cached.seconds != seconds) {
        const platform::SystemTime st = platform::LocalTimeOf(seconds, milliseconds);
        wchar_t* p = cached.text;
        *p++ = L'[';
        p = Decimal(p, st.year);
        *p++ = L'-';
        p = Decimal(p, st.month);
        *p++ = L'-';
        p = Decimal(p, st.day);
        *p++ = L' ';
        p = Decimal(p, st.hour);
        *p++ = L':';
        p = Decimal(p, st.minute);
        *p++ = L':';
        p = Decimal(p, st.second);
        *p++ = L'.';
        cached.length = static_cast<std::size_t>(p - cached.text);
        cached.seconds = seconds;
        cached.valid = true;
    }
    std::wmemcpy(out, cached.text, cached.length);
    wchar_t* p = out + cached.length;
    p = Decimal(p, milliseconds);
    const std::uint32_t processId = platform::CurrentProcessId();
    const std::uint32_t threadId = platform::CurrentThreadId();
    IdsText& ids = t_ids;
    // A length of 0 means the text was never built, since a built one holds at least its brackets
    // and colon.
    if (ids.length == 0 || ids.processId != processId || ids.threadId != threadId) {
        // Two 32-bit ids of at most 10 digits each and four marks make at most 24 characters.
        wchar_t* q = ids.text;
        *q++ = L']';
        *q++ = L'[';
        q = Decimal(q, processId);
        *q++ = L':';
        q = Decimal(q, threadId);
        *q++ = L']';
        ids.length = static_cast<std::size_t>(q - ids.text);
        ids.processId = processId;
        ids.threadId = threadId;
    }
    std::wmemcpy(p, ids.text, ids.length);
    return static_cast<std::size_t>(p + ids.length - out);
}

} // namespace LogTime

} // namespace ZT

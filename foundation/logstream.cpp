#include "foundation/logstream.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <fmt/format.h>
#include <string>

#include "foundation/filepath.h"
#include "foundation/log.h"
#include "foundation/logtime.h"
#include "foundation/threadcache.h"
#include "foundation/zstring.h"

namespace ZT {

std::atomic<int> LogStream::s_level{3};
std::atomic<bool> LogStream::s_async{false};

namespace {

// The standard wide stream's defaults: integers in plain decimal, floating
// values as "%g" with six digits, pointers as "%p". The stream would print
// these through the C locale and widen the ASCII text.
template <typename T> std::size_t Integer(char* out, T value)
{
    // format_int: the digits without parsing a format string per number.
    const fmt::format_int digits(value);
    std::memcpy(out, digits.data(), digits.size());
    return digits.size();
}

// fmt's "g" is printf's "%g" with six digits, without the C library's locale.
std::size_t Floating(char* out, double value)
{
    return static_cast<std::size_t>(fmt::format_to(out, "{:g}", value) - out);
}

// The header of the call sites a thread logged from lately, "[level] <file>
// <method> <line:n> ": the same source path, method, line and level always give
// the same text, so it is built once. A one-character path is left out: it
// resolves against the current folder, which may change.
struct SiteText
{
    bool valid = false;
    int line = 0;
    std::string source;
    std::string method;
    std::wstring level;
    std::wstring header;
};

constexpr std::size_t kSites = 8;
struct SiteTable
{
    SiteText sites[kSites];
};

const SiteText& HeaderOfSite(const char* sourcePath, const char* method, int line, const wchar_t* level,
                             SiteText* scratch)
{
    // Call sites pass literals: their addresses and lines spread them over the slots.
    const auto key = reinterpret_cast<std::uintptr_t>(sourcePath) ^
                     (reinterpret_cast<std::uintptr_t>(method) >> 4) ^ static_cast<std::uintptr_t>(line) << 3;
    // A thread whose table is gone (it is ending) builds every header afresh.
    SiteTable* table = std::strlen(sourcePath) >= 2 ? ThreadCache<SiteTable>::Get() : nullptr;
    SiteText& site = table ? table->sites[(key >> 3) % kSites] : *scratch;
    if (site.valid && site.line == line && site.source == sourcePath && site.method == method &&
        site.level == level) {
        return site;
    }
    site.valid = false;
    const std::wstring fileName = FilePath::FileNameOf(String::MbcsToWStringNoThrow(sourcePath));
    const std::wstring methodText = String::MbcsToWString(method);
    char digits[16];
    const std::size_t digitCount = Integer(digits, line);
    std::wstring& header = site.header;
    header.assign(L"[");
    header.append(level);
    header.append(L"] <");
    header.append(fileName);
    header.append(L"> <");
    header.append(methodText);
    header.append(L"> <line:");
    header.append(digits, digits + digitCount);
    header.append(L"> ");
    site.source = sourcePath;
    site.method = method;
    site.level = level;
    site.line = line;
    site.valid = true;
    return site;
}

} // namespace

LogStream::LogStream(const char* sourcePath, const char* method, int line, const wchar_t* level)
    : m_nCut(kNoCut)
{
    if (!sourcePath || !method || !level) {
        return;
    }
    try {
        // Everything is converted first: a failure leaves the record empty, not half a header.
        SiteText scratch;
        const std::wstring& header = HeaderOfSite(sourcePath, method, line, level, &scratch).header;
        m_text.Append(header.data(), header.size());
    } catch (...) {
        m_text.Clear();
    }
}

LogStream::~LogStream()
{
    try {
        // The writers take the text as a C string: a NUL inserted as a wide
        // character ends it there. The line keeps its "\r\n" in both modes.
        if (!GetAsync()) {
            Log::WriteOutLog(m_text.CString());
            return;
        }
        wchar_t prefix[LogTime::kPrefixRoom];
        const std::size_t prefixLength = LogTime::FormatLinePrefix(prefix);
        AppendAsync(prefix, prefixLength, m_text.Data(), m_nCut == kNoCut ? m_text.Size() : m_nCut, true);
    } catch (...) {
        // Logging never raises.
    }
}

void LogStream::NoteCut(const wchar_t* text, std::size_t length)
{
    if (m_nCut == kNoCut) {
        const wchar_t* nul = std::wmemchr(text, L'\0', length);
        if (nul) {
            m_nCut = m_text.Size() + static_cast<std::size_t>(nul - text);
        }
    }
}

void LogStream::AppendAscii(const char* text, std::size_t length)
{
    wchar_t* out = m_text.Room(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<unsigned char>(text[i]);
    }
    m_text.Commit(length);
}

void LogStream::AppendNarrow(const char* text, std::size_t length)
{
    AppendNarrowWhole(text, ::strnlen(text, length));
}

void LogStream::AppendNarrowWhole(const char* text, std::size_t length)
{
    if (String::WidenAscii(text, length, m_text.Room(length))) {
        m_text.Commit(length);
        return;
    }
    const std::wstring wide = String::MbcsToWStringNoThrow(std::string(text, length));
    m_text.Append(wide.data(), wide.size());
}

LogStream& LogStream::operator<<(const wchar_t* text)
{
    if (text) {
        m_text.Append(text, std::wcslen(text));
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::wstring& text)
{
    NoteCut(text.data(), text.size());
    m_text.Append(text.data(), text.size());
    return *this;
}

LogStream& LogStream::operator<<(const char* text)
{
    if (text) {
        AppendNarrowWhole(text, std::strlen(text));
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text)
{
    try {
        AppendNarrow(text.data(), text.size());
    } catch (...) {
    }
    return *this;
}

LogStream& LogStream::operator<<(char c)
{
    // A byte that is no whole character of the charset appends U+FFFD; NUL appends nothing.
    AppendNarrow(&c, 1);
    return *this;
}

LogStream& LogStream::operator<<(wchar_t c)
{
    NoteCut(&c, 1);
    m_text.Push(c);
    return *this;
}

LogStream& LogStream::operator<<(bool value)
{
    m_text.Push(value ? L'1' : L'0');
    return *this;
}

LogStream& LogStream::operator<<(short value)
{
    return *this << static_cast<int>(value);
}

LogStream& LogStream::operator<<(int value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(long value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(unsigned int value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(unsigned long value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(long long value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(unsigned long long value)
{
    char digits[24];
    AppendAscii(digits, Integer(digits, value));
    return *this;
}

LogStream& LogStream::operator<<(float value)
{
    return *this << static_cast<double>(value);
}

LogStream& LogStream::operator<<(double value)
{
    char text[64];
    AppendAscii(text, Floating(text, value));
    return *this;
}

LogStream& LogStream::operator<<(const void* pointer)
{
    if (pointer) {
        char text[24];
        AppendAscii(text,
                    static_cast<std::size_t>(
                        fmt::format_to(text, "0x{:x}", reinterpret_cast<std::uintptr_t>(pointer)) - text));
    }
    return *this;
}

void LogStream::SetLevel(int level)
{
    s_level.store(level, std::memory_order_relaxed);
}

void LogStream::SetAsync(bool async)
{
    s_async.store(async, std::memory_order_relaxed);
}

} // namespace ZT

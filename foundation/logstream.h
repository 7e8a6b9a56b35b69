#pragma once
// One log line under construction, and the process-wide level and mode.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/linebuffer.h"

namespace ZT {

class LogStream
{
public:
    LogStream(const char* sourcePath, const char* method, int line, const wchar_t* level);
    ~LogStream();

    LogStream& Self() { return *this; }

    LogStream& operator<<(const wchar_t* text);
    LogStream& operator<<(const std::wstring& text);
    LogStream& operator<<(const char* text);
    LogStream& operator<<(const std::string& text);
    LogStream& operator<<(char c);
    LogStream& operator<<(wchar_t c);
    LogStream& operator<<(bool value);
    LogStream& operator<<(short value);
    LogStream& operator<<(int value);
    LogStream& operator<<(long value);
    LogStream& operator<<(unsigned int value);
    LogStream& operator<<(unsigned long value);
    LogStream& operator<<(long long value);
    LogStream& operator<<(unsigned long long value);
    LogStream& operator<<(float value);
    LogStream& operator<<(double value);
    LogStream& operator<<(const void* pointer);

    static int GetLevel() { return s_level.load(std::memory_order_relaxed); }
    static void SetLevel(int level);
    static bool GetAsync() { return s_async.load(std::memory_order_relaxed); }
    static void SetAsync(bool async);
    static void SetAsyncBufferSize(std::uint32_t size);
    static void SetAsyncFlushInterval(int seconds);
    static void FlushAsync();

private:
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // Hands a finished line to the asynchronous writer: the time prefix, the
    // record's text up to its first NUL and, when lineEnd is set, "\r\n".
    static void AppendAsync(const wchar_t* prefix, std::size_t prefixLength, const wchar_t* text,
                            std::size_t length, bool lineEnd);

    // Narrow text of the locale's charset, up to its first NUL.
    void AppendNarrow(const char* text, std::size_t length);
    // The same for text that holds no NUL.
    void AppendNarrowWhole(const char* text, std::size_t length);
    // The writers end a line at its first wide NUL: notes where that is, when
    // the text about to be appended holds the first one.
    void NoteCut(const wchar_t* text, std::size_t length);
    // Number text of the standard stream's defaults, which is ASCII.
    void AppendAscii(const char* text, std::size_t length);

    static constexpr std::size_t kNoCut = static_cast<std::size_t>(-1);

    LineBuffer m_text;
    std::size_t m_nCut; // where the line ends at a NUL; kNoCut when it holds none

    static std::atomic<int> s_level;
    static std::atomic<bool> s_async;
};

} // namespace ZT

// The logging-site rule: the level is tested first, so a silenced line builds
// and evaluates nothing. Use as: ZT_LOG_ERROR("Class::Method") << "Open " << name << " failed.";
#define ZT_LOG_AT(word, minLevel, method)                                                                    \
    if (::ZT::LogStream::GetLevel() < (minLevel)) {                                                          \
    } else                                                                                                   \
        ::ZT::LogStream(__FILE__, method, __LINE__, word).Self()

#define ZT_LOG_ERROR(method) ZT_LOG_AT(L"ERROR", 1, method)
#define ZT_LOG_WARN(method) ZT_LOG_AT(L"WARN", 2, method)
#define ZT_LOG_TRACE(method) ZT_LOG_AT(L"TRACE", 3, method)

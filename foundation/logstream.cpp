#include "foundation/logstream.h"

#include "foundation/filepath.h"
#include "foundation/log.h"
#include "foundation/zstring.h"
#include "foundation/ztime.h"
#include "platform/process.h"

namespace ZT {

std::atomic<int> LogStream::s_level{3};
std::atomic<bool> LogStream::s_async{false};

LogStream::LogStream(const char* sourcePath, const char* method, int line, const wchar_t* level)
    : m_stream(std::ios_base::in | std::ios_base::out)
{
    if (!sourcePath || !method || !level) {
        return;
    }
    try {
        // Everything is converted first: a failure leaves the record empty, not half a header.
        const std::wstring fileName =
            FilePath(String::MbcsToWStringNoThrow(sourcePath).c_str()).GetFileName();
        const std::wstring methodText = String::MbcsToWString(method);
        m_stream << L"[" << level << L"] <" << fileName << L"> <" << methodText << L"> <line:" << line
                 << L"> ";
    } catch (...) {
        m_stream.str(std::wstring());
        m_stream.clear();
    }
}

LogStream::~LogStream()
{
    try {
        const std::wstring text = m_stream.str();
        if (!GetAsync()) {
            Log::WriteOutLog(text.c_str());
            return;
        }
        const Time now = Time::Now();
        std::wstringstream prefix;
        prefix << L"[" << now.year << L"-" << now.month << L"-" << now.day << L" " << now.hour << L":"
               << now.minute << L":" << now.second << L"." << now.milliseconds << L"]["
               << platform::CurrentProcessId() << L":" << platform::CurrentThreadId() << L"]";
        AppendAsync(prefix.str() + text + L"\r\n");
    } catch (...) {
        // Logging never raises.
    }
}

LogStream& LogStream::operator<<(const wchar_t* text)
{
    if (text) {
        m_stream << text;
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::wstring& text)
{
    m_stream << text;
    return *this;
}

LogStream& LogStream::operator<<(const char* text)
{
    if (text) {
        m_stream << String::MbcsToWStringNoThrow(text);
    }
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text)
{
    try {
        m_stream << String::MbcsToWStringNoThrow(text);
    } catch (...) {
    }
    return *this;
}

LogStream& LogStream::operator<<(char c)
{
    // A byte that is no whole character of the charset appends U+FFFD.
    m_stream << String::MbcsToWStringNoThrow(std::string(1, c));
    return *this;
}

LogStream& LogStream::operator<<(wchar_t c)
{
    m_stream << c;
    return *this;
}

LogStream& LogStream::operator<<(bool value)
{
    m_stream << (value ? L"1" : L"0");
    return *this;
}

LogStream& LogStream::operator<<(short value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(int value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(long value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(unsigned int value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(unsigned long value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(long long value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(unsigned long long value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(float value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(double value)
{
    m_stream << value;
    return *this;
}

LogStream& LogStream::operator<<(const void* pointer)
{
    if (pointer) {
        m_stream << pointer;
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

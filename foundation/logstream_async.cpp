// The log record's side of the asynchronous mode: it only forwards.
#include "foundation/logasync.h"
#include "foundation/logstream.h"

namespace ZT {

void LogStream::SetAsyncBufferSize(std::uint32_t size)
{
    LogAsync::SetBufferSize(size);
}

void LogStream::SetAsyncFlushInterval(int seconds)
{
    LogAsync::SetFlushInterval(seconds);
}

void LogStream::FlushAsync()
{
    LogAsync::Flush();
}

void LogStream::AppendAsync(const wchar_t* prefix, std::size_t prefixLength, const wchar_t* text,
                            std::size_t length, bool lineEnd)
{
    LogAsync::Append(prefix, prefixLength, text, length, lineEnd);
}

} // namespace ZT

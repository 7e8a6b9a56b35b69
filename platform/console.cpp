/*
 * Converts wide text to UTF-8 and passes it straight to write(2) without buffering.
 */
#include "platform/console.h"

#include <cerrno>
#include <unistd.h>

#include "platform/textconv.h"

namespace platform {

namespace {

void WriteAll(int fd, const std::wstring& text)
{
    const std::string bytes = WideToUtf8(text.data(), text.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        // A short write resumes at the first unsent byte: if 4 of 10 bytes were taken, the next
        // call sends 6 from offset 4.
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

void WriteStdOut(const std::wstring& text)
{
    WriteAll(1, text);
}
void WriteStdErr(const std::wstring& text)
{
    WriteAll(2, text);
}

} // namespace platform

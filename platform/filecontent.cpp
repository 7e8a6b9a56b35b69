/*
 * Loads a file through a raw descriptor in chunks of up to 8192 bytes; the caller's string is
 * cleared first, so its old content is gone even on failure.
 */
#include "platform/filecontent.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool ReadFileContent(const std::string& path, std::string* bytes)
{
    bytes->clear();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // A read-only open succeeds on a folder too, so the type is checked on the descriptor.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // /proc files report size 0, so read until the end rather than by size.
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            // Chunks already appended are dropped, so a partial read is not mistaken for content.
            bytes->clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

} // namespace platform

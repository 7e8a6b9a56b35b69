#include "platform/stdredirect.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/lasterror.h"

namespace platform {

namespace {

bool RedirectToFile(int targetFd, std::FILE* stream, const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // What stdio still holds belongs to the old target.
    std::fflush(stream);
    bool switched;
    if (fd == targetFd) {
        // The wanted descriptor was closed, so the file opened as it: dup2 would do
        // nothing and closing fd would close the stream. It only has to survive exec.
        switched = ::fcntl(fd, F_SETFD, 0) == 0;
        if (!switched) {
            SetLastErrorFromErrno();
            ::close(fd);
        }
    } else {
        switched = ::dup2(fd, targetFd) >= 0;
        if (!switched) {
            SetLastErrorFromErrno();
        }
        ::close(fd);
    }
    if (switched) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    return switched;
}

} // namespace

bool RedirectStdErrToFile(const std::string& path)
{
    return RedirectToFile(STDERR_FILENO, stderr, path);
}

bool RedirectStdOutToFile(const std::string& path)
{
    return RedirectToFile(STDOUT_FILENO, stdout, path);
}

} // namespace platform

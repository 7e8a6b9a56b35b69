#include "platform/fileopen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

namespace {

int Fail(int fd, int err)
{
    if (fd >= 0) {
        ::close(fd);
    }
    const int code = ErrorFromErrno(err);
    SetLastError(code);
    return code;
}

} // namespace

int OpenFileStream(const std::wstring& path, FileOpenMode mode, std::FILE** stream)
{
    if (!stream) {
        return Fail(-1, EINVAL);
    }
    *stream = nullptr;
    int flags = O_CLOEXEC;
    const char* text = "rb";
    bool empties = false;
    switch (mode) {
    case FileOpenMode::kRead:
        flags |= O_RDONLY;
        break;
    case FileOpenMode::kWrite:
        flags |= O_WRONLY | O_CREAT;
        text = "wb";
        empties = true;
        break;
    case FileOpenMode::kReadWrite:
        flags |= O_RDWR | O_CREAT;
        text = "wb+";
        empties = true;
        break;
    case FileOpenMode::kReadAppend:
        flags |= O_RDWR | O_CREAT | O_APPEND;
        text = "ab+";
        break;
    }

    const std::string name = WideToFileName(path);
    std::FILE* file = nullptr;
    int fd = -1;
    if (empties) {
        // Never O_TRUNC: the file is emptied only once the lock is ours.
        fd = ::open(name.c_str(), flags, 0666);
        if (fd < 0) {
            return Fail(-1, errno);
        }
    } else {
        // Nothing to empty: the stream opens the file itself ("e": close-on-exec),
        // which saves the descriptor hand-over on every log line.
        file = std::fopen(name.c_str(), mode == FileOpenMode::kRead ? "rbe" : "ab+e");
        if (!file) {
            return Fail(-1, errno);
        }
        fd = ::fileno(file);
    }
    const auto failOpen = [&](int err) {
        if (file) {
            std::fclose(file);
            return Fail(-1, err);
        }
        return Fail(fd, err);
    };
    // Opening a folder for writing already fails with EISDIR; only reading needs the test.
    if (mode == FileOpenMode::kRead) {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            return failOpen(errno);
        }
        if (S_ISDIR(st.st_mode)) {
            return failOpen(EISDIR);
        }
    }
    // flock, not fcntl: fcntl locks belong to the process and vanish on any close.
    const int lock = mode == FileOpenMode::kRead ? LOCK_SH : LOCK_EX;
    while (::flock(fd, lock | LOCK_NB) != 0) {
        if (errno != EINTR) {
            return failOpen(ErrnoOfLock(errno));
        }
    }
    if (!file) {
        if (::ftruncate(fd, 0) != 0) {
            return Fail(fd, errno);
        }
        file = ::fdopen(fd, text);
        if (!file) {
            return Fail(fd, errno);
        }
    }
    *stream = file;
    return 0;
}

} // namespace platform

#include "platform/fileopen.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

namespace {

// Files the writers create are their owner's only: a log traces the paths a
// user picked, and another user's shared lock would stall every line.
constexpr mode_t kCreatedMode = 0600;

// How often an open finds its file deleted under it before it gives up with 2.
constexpr int kReopenRounds = 16;

int Report(int code)
{
    SetLastError(code);
    return code;
}

int Fail(int fd, int err)
{
    if (fd >= 0) {
        ::close(fd);
    }
    return Report(ErrorFromErrno(err));
}

// A closed standard stream's number is the next an open gets: what the process
// prints there would go into the file. Such a descriptor is moved above them,
// and the stream's number is held by /dev/null from then on.
int AboveStandardStreams(int fd)
{
    if (fd > STDERR_FILENO) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int err = errno;
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || ::dup2(null, fd) < 0) {
        ::close(fd);
    }
    if (null >= 0 && null != fd) {
        ::close(null);
    }
    errno = err;
    return moved;
}

// flock, not fcntl: fcntl locks belong to the process and vanish on any close.
// Another opener holds its lock for one line or one buffer: the conflict is
// retried with short, growing pauses up to the bound, then reported as 13.
int Lock(int fd, int kind)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline{};
    auto pause = std::chrono::microseconds(20);
    for (;;) {
        if (::flock(fd, kind | LOCK_NB) == 0) {
            return 0;
        }
        const int err = errno;
        if (err == EINTR) {
            continue;
        }
        if (err != EWOULDBLOCK) {
            return ErrorFromErrno(err);
        }
        const Clock::time_point now = Clock::now();
        if (deadline == Clock::time_point{}) {
            deadline = now + std::chrono::milliseconds(kLockWaitMilliseconds);
        } else if (now >= deadline) {
            return ErrorFromErrno(ErrnoOfLock(err));
        }
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(2)) {
            pause *= 2;
        }
    }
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
        // which saves the descriptor hand-over.
        file = std::fopen(name.c_str(), mode == FileOpenMode::kRead ? "rbe" : "ab+e");
        if (!file) {
            return Fail(-1, errno);
        }
        fd = ::fileno(file);
    }
    const auto failOpen = [&](int code) {
        if (file) {
            std::fclose(file);
        } else {
            ::close(fd);
        }
        return Report(code);
    };
    // Opening a folder for writing already fails with EISDIR; only reading needs the test.
    if (mode == FileOpenMode::kRead) {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            return failOpen(ErrorFromErrno(errno));
        }
        if (S_ISDIR(st.st_mode)) {
            return failOpen(ErrorFromErrno(EISDIR));
        }
    }
    const int locked = Lock(fd, mode == FileOpenMode::kRead ? LOCK_SH : LOCK_EX);
    if (locked != 0) {
        return failOpen(locked);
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

int OpenForWriting(const std::wstring& path, AppendOpen how, int* fd, OpenedFile* opened)
{
    if (!fd) {
        return Fail(-1, EINVAL);
    }
    *fd = -1;
    // O_NONBLOCK: a FIFO's open returns at once (it is refused below); on a
    // regular file the flag changes nothing.
    int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    switch (how) {
    case AppendOpen::kExisting:
        flags |= O_APPEND;
        break;
    case AppendOpen::kCreate:
        flags |= O_APPEND | O_CREAT;
        break;
    case AppendOpen::kCreateNew:
        flags |= O_APPEND | O_CREAT | O_EXCL;
        break;
    case AppendOpen::kCreateEmpty:
        // Never O_TRUNC: the file is emptied only once the lock is ours.
        flags |= O_CREAT;
        break;
    }
    const std::string name = WideToFileName(path);
    for (int round = 0;; ++round) {
        // Appends may look at the file's last bytes; one that may not be read is
        // still written.
        int descriptor = how == AppendOpen::kCreateEmpty
                             ? -1
                             : ::open(name.c_str(), (flags & ~O_WRONLY) | O_RDWR, kCreatedMode);
        if (descriptor < 0 && (how == AppendOpen::kCreateEmpty || errno == EACCES)) {
            descriptor = ::open(name.c_str(), flags, kCreatedMode);
        }
        if (descriptor < 0) {
            // ENXIO: a FIFO without a reader, opened for writing only.
            return Fail(-1, errno == ENXIO ? EACCES : errno);
        }
        descriptor = AboveStandardStreams(descriptor);
        if (descriptor < 0) {
            return Fail(-1, errno);
        }
        const int locked = Lock(descriptor, LOCK_EX);
        if (locked != 0) {
            ::close(descriptor);
            return Report(locked);
        }
        struct stat st;
        if (::fstat(descriptor, &st) != 0) {
            return Fail(descriptor, errno);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(descriptor);
            return Report(kErrorAccessDenied);
        }
        // Deleted after the open (another process rotated the log away): the
        // name now leads to another file, or to none.
        if (st.st_nlink == 0) {
            ::close(descriptor);
            if (round + 1 < kReopenRounds) {
                continue;
            }
            return Report(kErrorNotFound);
        }
        if (how == AppendOpen::kCreateEmpty && ::ftruncate(descriptor, 0) != 0) {
            return Fail(descriptor, errno);
        }
        if (opened) {
            opened->size = how == AppendOpen::kCreateEmpty ? 0 : static_cast<std::uint64_t>(st.st_size);
            opened->identity.device = static_cast<std::uint64_t>(st.st_dev);
            opened->identity.inode = static_cast<std::uint64_t>(st.st_ino);
        }
        *fd = descriptor;
        return 0;
    }
}

int ReadAt(int fd, void* bytes, std::size_t count, std::uint64_t offset, std::size_t* read)
{
    ssize_t n;
    do {
        n = ::pread(fd, bytes, count, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return Report(ErrorFromErrno(errno));
    }
    *read = static_cast<std::size_t>(n);
    return 0;
}

int WriteAll(int fd, const void* bytes, std::size_t count)
{
    const char* next = static_cast<const char*>(bytes);
    std::size_t stored = 0;
    // A write that stopped part-way (a full disk) takes back what it stored: a torn
    // line would shift every later UTF-16 line by a byte. The writer holds the
    // file's exclusive lock, so the end of the file is its own.
    const auto fail = [&](int err) {
        if (stored > 0) {
            const off_t end = ::lseek(fd, 0, SEEK_END);
            if (end >= static_cast<off_t>(stored)) {
                (void)::ftruncate(fd, end - static_cast<off_t>(stored));
            }
        }
        return Report(ErrorFromErrno(err));
    };
    while (stored < count) {
        const ssize_t n = ::write(fd, next + stored, count - stored);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(errno);
        }
        if (n == 0) {
            return fail(ENOSPC);
        }
        stored += static_cast<std::size_t>(n);
    }
    return 0;
}

int CloseFile(int fd)
{
    // Linux releases the descriptor even when close reports an error: never retried.
    if (::close(fd) != 0 && errno != EINTR) {
        return Report(ErrorFromErrno(errno));
    }
    return 0;
}

} // namespace platform

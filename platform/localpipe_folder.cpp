// The pipe folder's policy, the name lock and the listening socket.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/lasterror.h"
#include "platform/localpipe.h"
#include "platform/localpipe_p.h"

namespace platform {

namespace {

using pipeinternal::Fail;

bool InOurGroups(gid_t gid)
{
    if (gid == ::getegid()) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) {
            return true;
        }
    }
    return false;
}

bool FolderAcceptable(const struct stat& st, bool custom)
{
    if (!S_ISDIR(st.st_mode)) {
        return false;
    }
    if (!custom) {
        return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    }
    if (st.st_mode & S_IWOTH) {
        return false;
    }
    // Root is no exception: a folder another user owns lets that user replace the
    // socket and read what root sends.
    return st.st_uid == ::geteuid() || InOurGroups(st.st_gid);
}

// Serialises the check, removal and binding of socket files among the servers of
// one folder, so two new servers never remove each other's socket.
class FolderLock
{
public:
    explicit FolderLock(int dirFd) : m_fd(dirFd)
    {
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() { ::flock(m_fd, LOCK_UN); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd;
};

// The lock file beside a socket file. PipeFileName never writes "%l", so no pipe
// name can produce it.
std::string LockFileName(const std::string& fileName)
{
    return fileName + "%lock";
}

// Takes the name's lock, which the listening side holds for as long as it serves:
// a held lock is a live server, a free one a socket left behind. Nothing connects
// to the socket to find out, so a live server never sees a client that was not one.
// Returns the lock's descriptor, or -1 with the last error set (231 for a live server).
int TakeNameLock(int dirFd, const std::string& fileName, mode_t mode)
{
    const int fd = ::openat(dirFd, LockFileName(fileName).c_str(),
                            O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) {
        if (errno == ELOOP) {
            Fail(kErrorAccessDenied);
        } else {
            SetLastErrorFromErrno();
        }
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(kErrorAccessDenied);
        return -1;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            Fail(err == EWOULDBLOCK ? kErrorPipeBusy : ErrorFromErrno(err));
            return -1;
        }
    }
    return fd;
}

mode_t SocketMode(int dirFd)
{
    struct stat st;
    if (::fstat(dirFd, &st) == 0 && (st.st_mode & S_IRWXG) == S_IRWXG) {
        return 0660;
    }
    return 0600;
}

} // namespace

namespace pipeinternal {

FolderChoice ChooseFolder()
{
    FolderChoice choice;
    const char* dir = std::getenv("ZT_PIPE_DIR");
    if (dir && *dir) {
        choice.path = dir;
        choice.custom = true;
        return choice;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        choice.path = std::string(runtime) + "/zt-pipes";
    } else {
        choice.path = "/tmp/zt-pipes-" + std::to_string(::geteuid());
    }
    return choice;
}

int OpenFolder(const std::string& path, bool custom, bool create)
{
    if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastErrorFromErrno();
        return -1;
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (custom ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            Fail(kErrorAccessDenied);
        } else {
            SetLastErrorFromErrno();
        }
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        SetLastErrorFromErrno();
        ::close(fd);
        return -1;
    }
    if (!FolderAcceptable(st, custom)) {
        ::close(fd);
        Fail(kErrorAccessDenied);
        return -1;
    }
    return fd;
}

Reach ReachInFolder(int fd, int dirFd, const std::string& fileName, FolderCall call)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto run = [&]() -> int {
        for (;;) {
            const sockaddr* at = reinterpret_cast<const sockaddr*>(&address);
            const int rc =
                call == FolderCall::Bind ? ::bind(fd, at, sizeof address) : ::connect(fd, at, sizeof address);
            if (rc == 0) {
                return 0;
            }
            if (errno != EINTR) {
                return errno;
            }
        }
    };
    Reach reach;
    const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + fileName;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.c_str(), path.size());
        reach.error = run();
        return reach;
    }
    // Too long for an address: a thread of its own, whose working folder is no
    // longer the process's, changes into the folder and uses the bare name.
    std::memcpy(address.sun_path, fileName.c_str(), std::min(fileName.size(), sizeof address.sun_path - 1));
    try {
        std::thread helper([&] {
            if (::unshare(CLONE_FS) != 0 || ::fchdir(dirFd) != 0) {
                reach.error = errno;
                reach.helperFailed = true;
                return;
            }
            reach.error = run();
        });
        helper.join();
    } catch (const std::system_error& e) {
        // No thread: its own failure, which a caller must not take for a full queue.
        reach.error = e.code().value() != 0 ? e.code().value() : EAGAIN;
        reach.helperFailed = true;
    }
    return reach;
}

} // namespace pipeinternal

using pipeinternal::ChooseFolder;
using pipeinternal::FolderCall;
using pipeinternal::FolderChoice;
using pipeinternal::OpenFolder;
using pipeinternal::ReachInFolder;

std::string PipeFolderPath()
{
    return ChooseFolder().path;
}

bool PipeListen(const std::wstring& name, PipeListener* listener, PipeListenStep* failedStep)
{
    *failedStep = PipeListenStep::Folder;
    const FolderChoice folder = ChooseFolder();
    const int dirFd = OpenFolder(folder.path, folder.custom, true);
    if (dirFd < 0) {
        return false;
    }
    *failedStep = PipeListenStep::Socket;
    const std::string fileName = PipeFileName(name);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        SetLastErrorFromErrno();
        ::close(dirFd);
        return false;
    }
    bool bound = false;
    int error = 0;
    int lockFd = -1;
    struct stat st;
    {
        FolderLock lock(dirFd);
        const mode_t mode = SocketMode(dirFd);
        lockFd = TakeNameLock(dirFd, fileName, mode);
        if (lockFd < 0) {
            error = GetLastError();
        } else {
            // The name is ours: a socket file still there was left by a server that is gone.
            if (::fstatat(dirFd, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISSOCK(st.st_mode)) {
                    ::unlinkat(dirFd, fileName.c_str(), 0);
                } else {
                    error = kErrorAccessDenied;
                }
            }
            if (error == 0) {
                const int bindError = ReachInFolder(fd, dirFd, fileName, FolderCall::Bind).error;
                if (bindError == 0) {
                    bound = true;
                    if (::fstatat(dirFd, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                        ::fchmodat(dirFd, fileName.c_str(), mode, 0) != 0 ||
                        ::listen(fd, kPipeListenQueue) != 0) {
                        error = ErrorFromErrno(errno);
                        ::unlinkat(dirFd, fileName.c_str(), 0);
                        bound = false;
                    }
                } else {
                    error = ErrorFromErrno(bindError);
                }
            }
            if (!bound) {
                ::unlinkat(dirFd, LockFileName(fileName).c_str(), 0);
                ::close(lockFd);
                lockFd = -1;
            }
        }
    }
    ::close(dirFd);
    if (!bound) {
        ::close(fd);
        Fail(error);
        return false;
    }
    listener->lockFd = lockFd;
    listener->fd = fd;
    listener->folder = folder.path;
    listener->fileName = fileName;
    listener->device = static_cast<std::uint64_t>(st.st_dev);
    listener->inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

void PipeUnlisten(PipeListener* listener)
{
    if (listener->fd < 0) {
        return;
    }
    // The files go first, and only when they are still ours: someone may have
    // removed them and a later server made its own.
    const int dirFd = ::open(listener->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        FolderLock lock(dirFd);
        struct stat st;
        if (::fstatat(dirFd, listener->fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == listener->device &&
            static_cast<std::uint64_t>(st.st_ino) == listener->inode) {
            ::unlinkat(dirFd, listener->fileName.c_str(), 0);
        }
        const std::string lockName = LockFileName(listener->fileName);
        struct stat held;
        if (::fstat(listener->lockFd, &held) == 0 &&
            ::fstatat(dirFd, lockName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == held.st_dev &&
            st.st_ino == held.st_ino) {
            ::unlinkat(dirFd, lockName.c_str(), 0);
        }
        ::close(dirFd);
    }
    ::close(listener->fd);
    listener->fd = -1;
    ::close(listener->lockFd);
    listener->lockFd = -1;
}

} // namespace platform

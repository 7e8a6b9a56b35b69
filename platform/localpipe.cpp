#include "platform/localpipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <linux/sockios.h>
#include <locale.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxFileName = 100;

void Fail(int windowsError)
{
    SetLastError(windowsError);
}

// errno as the pipe callers expect it: a reset connection is a closed peer.
void FailFromErrno()
{
    if (errno == ECONNRESET) {
        Fail(kErrorBrokenPipe);
    } else {
        SetLastErrorFromErrno();
    }
}

// Folding must not depend on the caller's locale: both ends of a pipe have to
// arrive at the same file.
wchar_t FoldCase(wchar_t c)
{
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8) {
        return static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), utf8));
    }
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

void AppendEscaped(std::string* out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out->push_back('%');
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 0x0F]);
}

std::uint64_t Fnv1a64(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

struct FolderChoice
{
    std::string path;
    bool custom = false; // named by ZT_PIPE_DIR
};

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

// Opens the pipe folder (creating it when asked) and checks who may use it.
// Returns the descriptor or -1 with the last error set.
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

// The address of a file in the folder; a path too long for sun_path goes
// through the folder's descriptor instead.
sockaddr_un AddressOf(int dirFd, const std::string& folder, const std::string& fileName)
{
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + fileName;
    if (path.size() >= sizeof address.sun_path) {
        path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + fileName;
    }
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

bool ConnectTo(int fd, const sockaddr_un& address)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool SetBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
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

// Milliseconds left until the deadline, for poll (capped to int).
int PollTimeout(bool limited, Clock::time_point deadline)
{
    if (!limited) {
        return -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

// Polls one descriptor for the events until it is ready or the wait of timeoutMs
// (negative: without limit) has passed. 1 ready, 0 the time-out passed, -1 an
// error (6 for a descriptor that is not open), with the last error set.
class Waiter
{
public:
    explicit Waiter(long long timeoutMs)
        : m_limited(timeoutMs >= 0),
          m_deadline(m_limited ? Clock::now() + std::chrono::milliseconds(timeoutMs)
                               : Clock::time_point::max())
    {
    }

    int Wait(int fd, short events)
    {
        for (;;) {
            pollfd p{fd, events, 0};
            const int ready = ::poll(&p, 1, PollTimeout(m_limited, m_deadline));
            if (ready > 0) {
                if (p.revents & POLLNVAL) {
                    Fail(kPipeErrorInvalidHandle);
                    return -1;
                }
                return 1;
            }
            if (ready < 0 && errno != EINTR) {
                SetLastErrorFromErrno();
                return -1;
            }
            if (ready == 0 && Passed()) {
                return 0;
            }
        }
    }

    bool Passed() const { return m_limited && Clock::now() >= m_deadline; }

private:
    bool m_limited;
    Clock::time_point m_deadline;
};

// Waiting for the peer: a few yields first (it is usually quick), then sleeps
// that grow up to two milliseconds.
class Backoff
{
public:
    void Pause()
    {
        if (m_round < 8) {
            ::sched_yield();
        } else {
            std::this_thread::sleep_for(m_sleep);
            if (m_sleep < std::chrono::microseconds(2000)) {
                m_sleep *= 2;
            }
        }
        ++m_round;
    }

private:
    int m_round = 0;
    std::chrono::microseconds m_sleep{20};
};

} // namespace

std::string PipeFileName(const std::wstring& name)
{
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        c = FoldCase(c);
    }
    const std::string bytes = WideToUtf8(folded.data(), folded.size());
    if (bytes.empty()) {
        return "%00";
    }
    std::string out;
    if (bytes == "." || bytes == "..") {
        for (const unsigned char c : bytes) {
            AppendEscaped(&out, c);
        }
        return out;
    }
    for (const unsigned char c : bytes) {
        if (IsPlain(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            AppendEscaped(&out, c);
        }
    }
    if (out.size() > kMaxFileName) {
        static const char kHex[] = "0123456789abcdef";
        const std::uint64_t hash = Fnv1a64(out);
        out = "%h";
        for (int shift = 60; shift >= 0; shift -= 4) {
            out.push_back(kHex[(hash >> shift) & 0x0F]);
        }
    }
    return out;
}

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
    const sockaddr_un address = AddressOf(dirFd, folder.path, fileName);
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
                if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                    bound = true;
                    if (::fstatat(dirFd, fileName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                        ::fchmodat(dirFd, fileName.c_str(), mode, 0) != 0 ||
                        ::listen(fd, kPipeListenQueue) != 0) {
                        error = ErrorFromErrno(errno);
                        ::unlinkat(dirFd, fileName.c_str(), 0);
                        bound = false;
                    }
                } else {
                    error = ErrorFromErrno(errno);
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

int PipeAccept(int listenFd, long long timeoutMs)
{
    if (listenFd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return -1;
    }
    Waiter waiter(timeoutMs);
    for (;;) {
        const int ready = waiter.Wait(listenFd, POLLIN);
        if (ready < 0) {
            return -1;
        }
        if (ready > 0) {
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                return client;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR &&
                errno != EPROTO) {
                SetLastErrorFromErrno();
                return -1;
            }
        }
        if (waiter.Passed()) {
            Fail(kErrorTimeout);
            return -1;
        }
    }
}

int PipeConnect(const std::wstring& name, unsigned int timeoutMs)
{
    const FolderChoice folder = ChooseFolder();
    const int dirFd = OpenFolder(folder.path, folder.custom, false);
    if (dirFd < 0) {
        return -1;
    }
    const sockaddr_un address = AddressOf(dirFd, folder.path, PipeFileName(name));
    const bool limited = timeoutMs != 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Backoff backoff;
    int result = -1;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            SetLastErrorFromErrno();
            break;
        }
        if (ConnectTo(fd, address)) {
            if (SetBlocking(fd)) {
                result = fd;
            } else {
                SetLastErrorFromErrno();
                ::close(fd);
            }
            break;
        }
        const int err = errno;
        ::close(fd);
        if (err != EAGAIN) {
            // A missing or stale name, or a missing folder: no server has the name.
            Fail(err == ECONNREFUSED || err == ENOENT || err == ENOTDIR ? kErrorNotFound
                                                                        : ErrorFromErrno(err));
            break;
        }
        // Every place in the queue is taken: wait for the server to accept.
        if (limited && Clock::now() >= deadline) {
            Fail(kErrorTimeout);
            break;
        }
        backoff.Pause();
    }
    ::close(dirFd);
    return result;
}

long long PipeRead(int fd, void* buffer, std::size_t size)
{
    if (fd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return -1;
    }
    const std::size_t request = size > 0x7FFFF000u ? 0x7FFFF000u : size;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, request);
        if (n > 0 || (n == 0 && request == 0)) {
            return n;
        }
        if (n == 0) {
            Fail(kErrorBrokenPipe);
            return -1;
        }
        if (errno != EINTR) {
            FailFromErrno();
            return -1;
        }
    }
}

bool PipeWrite(int fd, const void* buffer, std::size_t size, long long stallMs)
{
    if (fd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return false;
    }
    // The bound counts from the last byte the peer took.
    Waiter waiter(stallMs);
    const char* bytes = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            waiter = Waiter(stallMs);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The peer's queue is full: wait until it takes something.
            const int ready = waiter.Wait(fd, POLLOUT);
            if (ready == 0) {
                Fail(kErrorTimeout);
            }
            if (ready <= 0) {
                return false;
            }
            continue;
        }
        if (n == 0) {
            Fail(kErrorNoData);
        } else {
            FailFromErrno();
        }
        return false;
    }
    return true;
}

bool PipeDrain(int fd, long long timeoutMs)
{
    if (fd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return false;
    }
    const Waiter waiter(timeoutMs);
    Backoff backoff;
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, SIOCOUTQ, &pending) != 0) {
            SetLastErrorFromErrno();
            return false;
        }
        if (pending == 0) {
            // A peer that closed with bytes unread leaves a reset on this end. One
            // that only shut its end down may still read what is queued, so a
            // hang-up alone is no failure while bytes wait.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == ECONNRESET) {
                Fail(kErrorBrokenPipe);
                return false;
            }
            return true;
        }
        if (waiter.Passed()) {
            Fail(kErrorTimeout);
            return false;
        }
        backoff.Pause();
    }
}

int PipeWaitReadable(int fd, long long timeoutMs)
{
    if (fd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return -1;
    }
    return Waiter(timeoutMs).Wait(fd, POLLIN | POLLRDHUP);
}

bool PipePeerAlive(int fd)
{
    if (fd < 0) {
        return false;
    }
    pollfd p{fd, POLLRDHUP, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return false;
    }
    return (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) == 0;
}

void PipeShutdown(int fd)
{
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

void PipeClose(int fd)
{
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace platform

// Socket I/O of the local pipes: accept, connect, read, write and drain.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/lasterror.h"
#include "platform/localpipe.h"
#include "platform/localpipe_p.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using pipeinternal::Fail;

std::atomic<std::uint64_t> g_acceptsFoundNone{0};

// errno as the pipe callers expect it: a reset connection is a closed peer.
void FailFromErrno()
{
    if (errno == ECONNRESET) {
        Fail(kErrorBrokenPipe);
    } else {
        SetLastErrorFromErrno();
    }
}
// A fresh socket carries no other status flag, so clearing them all is one call.
bool SetBlocking(int fd)
{
    return ::fcntl(fd, F_SETFL, 0) == 0;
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
            const int ready = ::poll(&p, 1, PollTimeout());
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
    int PollTimeout() const { return platform::PollTimeout(m_limited, m_deadline); }

private:
    bool m_limited;
    Clock::time_point m_deadline;
};

// Waiting for the peer, which the kernel cannot wake us for (no event tells
// that a Unix socket's send queue drained): yields while the wait is short, as
// it usually is, since a sleep costs at least the timer slack; then sleeps that
// grow up to two milliseconds.
class Backoff
{
public:
    void Pause()
    {
        if (m_spinUntil == Clock::time_point()) {
            m_spinUntil = Clock::now() + kSpin;
        }
        if (Clock::now() < m_spinUntil) {
            ::sched_yield();
            return;
        }
        std::this_thread::sleep_for(m_sleep);
        if (m_sleep < std::chrono::microseconds(2000)) {
            m_sleep *= 2;
        }
    }

private:
    static constexpr std::chrono::microseconds kSpin{100};
    Clock::time_point m_spinUntil;
    std::chrono::microseconds m_sleep{50};
};

} // namespace

int PipeAccept(int listenFd, long long timeoutMs)
{
    if (listenFd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return -1;
    }
    // The listening socket does not block: a client already waiting is taken
    // without a poll first.
    Waiter waiter(timeoutMs);
    for (;;) {
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            return client;
        }
        if (errno == EBADF) {
            Fail(kPipeErrorInvalidHandle);
            return -1;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED && errno != EINTR &&
            errno != EPROTO) {
            SetLastErrorFromErrno();
            return -1;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            g_acceptsFoundNone.fetch_add(1, std::memory_order_relaxed);
            const int ready = waiter.Passed() ? 0 : waiter.Wait(listenFd, POLLIN);
            if (ready < 0) {
                return -1;
            }
            if (ready == 0) {
                Fail(kErrorTimeout);
                return -1;
            }
        }
    }
}

std::uint64_t PipeAcceptsFoundNone()
{
    return g_acceptsFoundNone.load(std::memory_order_relaxed);
}

int PipeConnect(const std::wstring& name, unsigned int timeoutMs)
{
    const pipeinternal::FolderChoice folder = pipeinternal::ChooseFolder();
    const int dirFd = pipeinternal::OpenFolder(folder.path, folder.custom, false);
    if (dirFd < 0) {
        return -1;
    }
    const std::string fileName = PipeFileName(name);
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
        const pipeinternal::Reach reach =
            pipeinternal::ReachInFolder(fd, dirFd, fileName, pipeinternal::FolderCall::Connect);
        const int err = reach.error;
        if (err == 0) {
            if (SetBlocking(fd)) {
                result = fd;
            } else {
                SetLastErrorFromErrno();
                ::close(fd);
            }
            break;
        }
        ::close(fd);
        if (reach.helperFailed) {
            // No thread to reach the name with: that thread's own error, at once.
            Fail(ErrorFromErrno(err));
            break;
        }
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

long long PipeReadWithin(int fd, void* buffer, std::size_t size, long long timeoutMs)
{
    if (fd < 0) {
        Fail(kPipeErrorInvalidHandle);
        return -1;
    }
    if (size == 0) {
        return 0;
    }
    const std::size_t request = size > 0x7FFFF000u ? 0x7FFFF000u : size;
    // Bytes that are there already are taken without a poll first.
    Waiter waiter(timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, request, MSG_DONTWAIT);
        if (n > 0) {
            return n;
        }
        if (n == 0) {
            Fail(kErrorBrokenPipe);
            return -1;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FailFromErrno();
            return -1;
        }
        const int ready = waiter.Wait(fd, POLLIN | POLLRDHUP);
        if (ready == 0) {
            Fail(kErrorTimeout);
        }
        if (ready <= 0) {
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

int PipeWaitForActivity(int listenFd, const int* fds, std::size_t count, long long timeoutMs,
                        bool* listenReady, bool* readable)
{
    std::vector<pollfd> polled;
    polled.reserve(count + 1);
    polled.push_back(pollfd{listenFd, POLLIN, 0});
    for (std::size_t i = 0; i < count; ++i) {
        polled.push_back(pollfd{fds[i], POLLIN | POLLRDHUP, 0});
    }
    const Waiter waiter(timeoutMs);
    for (;;) {
        const int ready = ::poll(polled.data(), polled.size(), waiter.PollTimeout());
        if (ready > 0) {
            *listenReady = polled[0].revents != 0;
            for (std::size_t i = 0; i < count; ++i) {
                // Closed and failed connections count as readable: their read reports it.
                readable[i] = polled[i + 1].revents != 0;
            }
            return 1;
        }
        if (ready < 0 && errno != EINTR) {
            SetLastErrorFromErrno();
            return -1;
        }
        if (ready == 0 && waiter.Passed()) {
            *listenReady = false;
            std::fill(readable, readable + count, false);
            return 0;
        }
    }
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

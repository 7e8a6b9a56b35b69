#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "platform/textconv.h"

namespace platform {

namespace {

// A stream whose reader is gone (a pipe into "head") must not end the process:
// SIGPIPE is blocked on this thread for the write, and one that the write raised
// is taken back before it is unblocked. The process's own disposition and a
// SIGPIPE that was already pending stay as they were. EPIPE is dropped quietly.
class NoSigPipe
{
public:
    NoSigPipe()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_blocked = ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved) == 0;
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = m_blocked && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~NoSigPipe()
    {
        if (!m_blocked) {
            return;
        }
        if (m_raised && !m_wasPending) {
            const timespec none = {0, 0};
            int taken;
            do {
                taken = ::sigtimedwait(&m_pipe, nullptr, &none);
            } while (taken < 0 && errno == EINTR);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    NoSigPipe(const NoSigPipe&) = delete;
    NoSigPipe& operator=(const NoSigPipe&) = delete;

    void NoteBrokenPipe() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_saved;
    bool m_blocked = false;
    bool m_wasPending = false;
    bool m_raised = false;
};

void WriteAll(int fd, const std::wstring& text)
{
    const std::string bytes = WideToUtf8(text.data(), text.size());
    NoSigPipe noSigPipe;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EPIPE) {
            noSigPipe.NoteBrokenPipe();
        }
        if (n <= 0) {
            break;
        }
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

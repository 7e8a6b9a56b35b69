#pragma once
// Runs a scenario in a forked child, so that process-wide state (log singleton,
// counters, settings, standard streams) starts fresh. The child reports
// failures as text through a pipe.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Writes as much of text to fd as it takes; closes fd.
inline void WriteAndClose(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Everything readable from fd until end of file or until deadline (none when
// deadline is the clock's maximum); false when the deadline came first. Closes fd.
inline bool ReadToEndBy(int fd, std::chrono::steady_clock::time_point deadline, std::string* text)
{
    char buffer[4096];
    for (;;) {
        int wait = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        pollfd ready = {fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled == 0) {
            ::close(fd);
            return false;
        }
        if (polled < 0) {
            continue; // EINTR
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(fd);
            return true;
        }
        text->append(buffer, static_cast<std::size_t>(n));
    }
}

// Everything readable from fd until end of file; closes fd.
inline std::string ReadToEnd(int fd)
{
    std::string text;
    ReadToEndBy(fd, std::chrono::steady_clock::time_point::max(), &text);
    return text;
}

// Returns "" when the child's scenario returned "" within timeout, else its
// text, why it died, or that it did not answer in time (it is then killed).
inline std::string RunInChildWithin(std::chrono::milliseconds timeout,
                                    const std::function<std::string()>& scenario)
{
    const auto deadline = timeout == std::chrono::milliseconds::max()
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + timeout;
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = scenario();
        } catch (...) {
            result = "scenario threw";
        }
        WriteAndClose(fds[1], result);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    const bool answered = ReadToEndBy(fds[0], deadline, &text);
    if (!answered) {
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!answered) {
        return "child did not answer within " + std::to_string(timeout.count()) + " ms: " + text;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child died: " + text;
    }
    return text;
}

// Returns "" when the child's scenario returned "", else its text (or why it died).
inline std::string RunInChild(const std::function<std::string()>& scenario)
{
    return RunInChildWithin(std::chrono::milliseconds::max(), scenario);
}

} // namespace testing_support

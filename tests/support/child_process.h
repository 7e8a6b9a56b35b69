#pragma once
// Runs a scenario in a forked child, so that process-wide state (log singleton,
// counters, settings, standard streams) starts fresh. The child reports
// failures as text through a pipe.
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Everything readable from fd until end of file; closes fd.
inline std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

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

// Returns "" when the child's scenario returned "", else its text (or why it died).
inline std::string RunInChild(const std::function<std::string()>& scenario)
{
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
    const std::string text = ReadToEnd(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child died: " + text;
    }
    return text;
}

} // namespace testing_support

#pragma once
// Runs a scenario in a forked child, so that process-wide state (log singleton,
// counters, settings) starts fresh. The child reports failures as text.
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// Returns "" when the child's scenario returned "", else its text (or why it died).
inline std::string RunInChild(const std::function<std::string()>& scenario)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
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
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child died: " + text;
    }
    return text;
}

} // namespace testing_support

#pragma once
// Starts the foundation_probe helper (built beside the tests) and collects what it prints.
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/child_process.h"

namespace testing_support {

inline std::string ProbePath()
{
    return std::string(FOLVANE_TEST_BIN_DIR) + "/foundation_probe";
}

// Runs program with the arguments and, when locale is given, LC_ALL set to it.
// Returns what it printed on its standard output; *status gets its exit code (-1 when it died).
inline std::string RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const char* locale, int* status)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        *status = -1;
        return "";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        if (locale) {
            ::setenv("LC_ALL", locale, 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    const std::string out = ReadToEnd(fds[0]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

} // namespace testing_support

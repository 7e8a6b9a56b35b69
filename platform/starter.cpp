/*
 * Starts programs with fork and exec and tells the caller whether the exec itself worked. Both
 * ways of starting resolve the path and build the argument vector first, then fork with a
 * close-on-exec report pipe: a failed exec writes its errno there, a successful one closes the
 * pipe unwritten. The parent must close its own write end before reading the report, or the end of
 * file would never come. A detached start forks twice and reaps only the middle child; a run also
 * collects stdout through a second pipe and waits for the exit status.
 */
#include "platform/starter.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/lasterror.h"
#include "platform/serviceslot.h"

namespace platform {

namespace {

// A function-local static is made on first use, so code running during static initialization can
// already ask for the starter.
ServiceSlot<Starter, ProcessStarter>& Slot()
{
    static ServiceSlot<Starter, ProcessStarter> slot;
    return slot;
}

// stat follows symbolic links, so a link to an executable counts. Folders are ruled out by S_ISREG
// because they usually carry the x bit too.
bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The path exec gets. Looked up here, before fork, so the child only calls exec.
bool ResolveProgram(const std::string& program, std::string* path)
{
    if (program.empty()) {
        SetLastError(kErrorNotFound);
        return false;
    }
    // A name with a slash is taken unchecked; if it is missing or not executable, execv fails and
    // the report pipe brings back the errno.
    if (program.find('/') != std::string::npos) {
        *path = program;
        return true;
    }
    const char* variable = std::getenv("PATH");
    const std::string search = (variable && *variable) ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon yield one last empty entry: for "/a:" the second round has
    // start 3, equal to the size, and searches the current folder.
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) {
            end = search.size();
        }
        const std::string folder = search.substr(start, end - start);
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        if (IsExecutableFile(candidate)) {
            *path = candidate;
            return true;
        }
        start = end + 1;
    }
    SetLastError(kErrorNotFound);
    return false;
}

// The vector only borrows the strings' buffers, so program and arguments must outlive it. argv[0]
// is the name as the caller gave it, not the resolved path.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // Two more than the arguments: argv[0] and the closing null pointer that execv requires.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// In the forked child: what the new program must not inherit from us.
void ResetSignals()
{
    // A blocked signal mask and ignored signals both survive exec, so each is reset by hand.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) {
            ::signal(sig, SIG_DFL);
        }
    }
}

[[noreturn]] void ExecOrReport(const std::string& path, const std::vector<char*>& argv, int reportFd)
{
    ResetSignals();
    ::execv(path.c_str(), argv.data());
    // Saved at once, since the write below may change errno.
    const int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
}

// Reads the exec report: nothing (the pipe closed on exec) means the program runs.
bool ExecSucceeded(int reportFd)
{
    int err = 0;
    std::size_t got = 0;
    // The value may arrive in pieces, so reading goes on until a whole int is there or the pipe
    // ends.
    while (got < sizeof err) {
        const ssize_t n = ::read(reportFd, reinterpret_cast<char*>(&err) + got, sizeof err - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got == sizeof err) {
        SetLastError(ErrorFromErrno(err));
        return false;
    }
    return true;
}

// Gives the exit code, or -1 when the child was ended by a signal or cannot be waited for: exit(3)
// gives 3, a SIGKILL gives -1.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return (WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool ProcessStarter::StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string path;
    if (!ResolveProgram(program, &path)) {
        return false;
    }
    const std::vector<char*> argv = ArgumentVector(program, arguments);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        SetLastErrorFromErrno();
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        // The middle child leaves at once, so the program is adopted by init.
        ::close(report[0]);
        ::setsid();
        // The grandchild is not the leader of the new session, so it cannot pick up a controlling
        // terminal by opening one.
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int err = errno;
            ssize_t ignored = ::write(report[1], &err, sizeof err);
            (void)ignored;
            ::_exit(1);
        }
        if (grandchild > 0) {
            ::_exit(0);
        }
        ExecOrReport(path, argv, report[1]);
    }
    ::close(report[1]);
    // Reaps the middle child, which exits right after its fork, so no zombie stays behind.
    WaitFor(pid);
    // Blocks until the grandchild has called exec or reported, because its copy of the write end
    // keeps the pipe open until then.
    const bool started = ExecSucceeded(report[0]);
    ::close(report[0]);
    return started;
}

bool ProcessStarter::Run(const std::string& program, const std::vector<std::string>& arguments,
                         std::string* output, int* exitCode)
{
    // The results are reset before anything can fail, so a caller never sees old values after a
    // false return.
    if (output) {
        output->clear();
    }
    if (exitCode) {
        *exitCode = -1;
    }
    std::string path;
    if (!ResolveProgram(program, &path)) {
        return false;
    }
    const std::vector<char*> argv = ArgumentVector(program, arguments);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        SetLastErrorFromErrno();
        return false;
    }
    int report[2];
    int out[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        SetLastErrorFromErrno();
        ::close(devNull);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        SetLastErrorFromErrno();
        ::close(devNull);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        SetLastErrorFromErrno();
        for (int fd : {devNull, report[0], report[1], out[0], out[1]}) {
            ::close(fd);
        }
        return false;
    }
    // Descriptors copied by dup2 lose close-on-exec, so the new program keeps its standard streams
    // while the originals close on exec.
    if (pid == 0) {
        ::dup2(devNull, 0);
        ::dup2(out[1], 1);
        ::dup2(devNull, 2);
        ExecOrReport(path, argv, report[1]);
    }
    ::close(devNull);
    ::close(report[1]);
    ::close(out[1]);
    const bool started = ExecSucceeded(report[0]);
    ::close(report[0]);
    std::string text;
    char buffer[4096];
    // The output is drained before waiting: a program that fills the pipe would block on its write
    // and never exit. The loop ends once every holder of the write end has closed it, including
    // processes the program started itself.
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Done after a failed exec too, so that the child is reaped in either case.
    const int code = WaitFor(pid);
    if (!started) {
        return false;
    }
    if (output) {
        *output = text;
    }
    if (exitCode) {
        *exitCode = code;
    }
    return true;
}

std::shared_ptr<Starter> CurrentStarter()
{
    return Slot().Get();
}

void SetStarter(std::shared_ptr<Starter> starter)
{
    Slot().Set(std::move(starter));
}

} // namespace platform

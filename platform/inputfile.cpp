/*
 * Reads bounded regular files whole into memory and stamps files so that a change can be noticed.
 * Reading and checking share OpenInputFile, which tests type and size on the open descriptor, so
 * the tests hold for the very file that is then read. A file that cannot be opened or read gives
 * Missing silently, while one turned down for its type or size gives Refused and a message through
 * the installed reporter, or on stderr when there is none.
 */
#include "platform/inputfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::mutex g_reporterMutex;
std::function<void(const std::string&)> g_reporter;

void Report(const std::string& message)
{
    // Called from a copy after the lock is released, so a reporter may itself call
    // SetInputFileReporter without deadlock. A thread that already holds a copy can still call a
    // reporter that has just been replaced.
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard<std::mutex> lock(g_reporterMutex);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// Takes over fd and closes it; the caller must not use it again. Whatever was read so far is
// dropped.
InputFileResult Refuse(int fd, const std::string& path, const char* reason, std::string* bytes)
{
    ::close(fd);
    bytes->clear();
    Report(path + " " + reason + "; it is not read.");
    return InputFileResult::Refused;
}

const std::string& TooLarge()
{
    // Static, so the c_str() handed to Refuse stays valid after the return.
    static const std::string reason = "is larger than " + std::to_string(kMaxInputFileBytes) + " bytes";
    return reason;
}

// Opens path for reading when it is a regular file within the bound: the
// descriptor, or -1 with result set to why not.
int OpenInputFile(const std::string& path, InputFileResult* result)
{
    *result = InputFileResult::Missing;
    if (path.empty())
        return -1;
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Every failure to open counts as Missing, lack of permission included.
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return -1;
    }
    std::string unused;
    if (!S_ISREG(info.st_mode)) {
        *result = Refuse(fd, path, "is not a regular file", &unused);
        return -1;
    }
    // A file of exactly kMaxInputFileBytes passes.
    if (static_cast<std::uint64_t>(info.st_size) > kMaxInputFileBytes) {
        *result = Refuse(fd, path, TooLarge().c_str(), &unused);
        return -1;
    }
    *result = InputFileResult::Read;
    return fd;
}

} // namespace

InputFileResult ReadInputFile(const std::string& path, std::string* bytes)
{
    bytes->clear();
    InputFileResult result;
    const int fd = OpenInputFile(path, &result);
    if (fd < 0)
        return result;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // The bound is tested after the append, so bytes can exceed it by at most one buffer,
        // 65536 bytes, before the file is refused.
        if (got > 0) {
            bytes->append(buffer, static_cast<std::size_t>(got));
            // The file may grow while it is read.
            if (bytes->size() > kMaxInputFileBytes)
                return Refuse(fd, path, TooLarge().c_str(), bytes);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            // A read error never leaves the caller with the first part of a file.
            bytes->clear();
            return InputFileResult::Missing;
        }
    }
    ::close(fd);
    return InputFileResult::Read;
}

InputFileResult CheckInputFile(const std::string& path)
{
    // Read here means the file opened and passed the tests; no content is read. A refusal is
    // reported here too.
    InputFileResult result;
    const int fd = OpenInputFile(path, &result);
    if (fd >= 0)
        ::close(fd);
    return result;
}

bool InputFileStamp::operator==(const InputFileStamp& other) const
{
    // The change time also catches a rewrite of equal size whose modification time was set back.
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

InputFileStamp StampInputFile(const std::string& path)
{
    InputFileStamp stamp;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::int64_t>(info.st_size);
    // Widened before multiplying: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

void SetInputFileReporter(std::function<void(const std::string& message)> reporter)
{
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    // An empty function brings back the output on stderr.
    g_reporter = std::move(reporter);
}

} // namespace platform

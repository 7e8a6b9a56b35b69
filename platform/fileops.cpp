/*
 * Deletes and moves files by name, leaving the reason for a failure in the last error. A move
 * first tries a single rename that refuses an existing target, then falls back to a link followed
 * by an unlink.
 */
#include "platform/fileops.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

namespace {

std::string Bytes(const std::wstring& path)
{
    return WideToFileName(path);
}

} // namespace

bool DeleteFile(const std::wstring& path)
{
    if (::unlink(Bytes(path).c_str()) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    return true;
}

bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to)
{
    const std::string source = Bytes(from);
    const std::string target = Bytes(to);
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these codes suggest the flag or call is unsupported; others, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        SetLastErrorFromErrno();
        return false;
    }
    // The file system cannot refuse a replace by itself: a link fails on an existing name.
    if (::link(source.c_str(), target.c_str()) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // Both names now refer to the same file, so if the old one cannot be removed the new one is
    // withdrawn. errno is saved first because that second unlink may change it.
    if (::unlink(source.c_str()) != 0) {
        const int err = errno;
        ::unlink(target.c_str());
        SetLastError(ErrorFromErrno(err));
        return false;
    }
    return true;
}

} // namespace platform

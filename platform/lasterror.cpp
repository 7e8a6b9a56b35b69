/*
 * Keeps a separate error number for each thread, starting at 0, and translates errno values into
 * the numbers callers test for.
 */
#include "platform/lasterror.h"

#include <cerrno>

namespace platform {

namespace {
thread_local int t_lastError = 0;
}

int GetLastError()
{
    return t_lastError;
}

void SetLastError(int code)
{
    t_lastError = code;
}

int ErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ECONNREFUSED:
        return kErrorNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kErrorAccessDenied;
    case ETIMEDOUT:
        return kErrorTimeout;
    case EEXIST:
        return kErrorAlreadyExists;
    case EPIPE:
        return kErrorNoData;
    default:
        return err;
    }
}

int ErrnoOfLock(int err)
{
    // ErrorFromErrno turns EACCES into kErrorAccessDenied, while EWOULDBLOCK would reach its
    // default and pass unchanged.
    return err == EWOULDBLOCK ? EACCES : err;
}

void SetLastErrorFromErrno()
{
    SetLastError(ErrorFromErrno(errno));
}

} // namespace platform

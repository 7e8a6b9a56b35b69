#pragma once
// Per-thread last error, with the Windows numbers callers test for.

namespace platform {

enum ErrorCode : int
{
    kErrorSuccess = 0,
    kErrorNotFound = 2,      // no such file, folder or (stale) socket
    kErrorAccessDenied = 13, // refused open, lock conflict, EISDIR
    kErrorBrokenPipe = 109,  // the peer closed
    kErrorTimeout = 121,
    kErrorAlreadyExists = 183,
    kErrorPipeBusy = 231,
    kErrorNoData = 232, // EPIPE: the pipe is being closed
    kErrorPipeConnected = 535,
};

int GetLastError();
void SetLastError(int code);

// Maps an errno value to the number the callers expect; unnamed ones pass unchanged.
int ErrorFromErrno(int err);

// A non-blocking lock that another holder refuses fails with EWOULDBLOCK: that
// sharing conflict is access denied. Every other errno, and EAGAIN anywhere else
// (a thread or a socket short of resources), keeps its own number.
int ErrnoOfLock(int err);

// SetLastError(ErrorFromErrno(errno)), for use right after a failed call.
void SetLastErrorFromErrno();

} // namespace platform

#pragma once
// Named pipes on Unix-domain stream sockets. A pipe name (the part after the
// local pipe prefix) is a socket file in the pipe folder:
//   $ZT_PIPE_DIR when set, else $XDG_RUNTIME_DIR/zt-pipes, else /tmp/zt-pipes-<uid>.
// The two default folders are created 0700 and refused unless they are real folders
// owned by the user and closed to everybody else. $ZT_PIPE_DIR is created 0700 when
// missing; an existing one is refused when every user may write into it, or when
// another user owns it and its group is not one of ours (that is how peers of
// different users share pipes). These rules hold for root too. A socket file is 0600, 0660 when the folder
// grants its group full access.
//
// Listen and connect check the folder on an open descriptor and then reach the
// socket file through that descriptor (/proc/self/fd), never by the folder's name
// again, so a folder swapped in after the check is never used.
//
// Every call returns a failure and leaves the Windows number in GetLastError().
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The last error of an operation on an invalid descriptor (ERROR_INVALID_HANDLE).
constexpr int kPipeErrorInvalidHandle = 6;
constexpr int kPipeListenQueue = 64;

// The socket file's name for a pipe name: folded to lower case, bytes outside
// [a-z0-9._-] percent-encoded ("%2F"), "." and ".." encoded whole, the empty name
// "%00", and a result over 100 bytes replaced by "%h" and a 64-bit hash in hex.
// No name can leave the folder.
std::string PipeFileName(const std::wstring& name);

// The pipe folder's path as configured (not checked, not created).
std::string PipeFolderPath();

// A listening socket, and where and which socket file it made.
struct PipeListener
{
    int fd = -1;
    int lockFd = -1; // the name's lock, held while listening
    std::string folder;
    std::string fileName;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

enum class PipeListenStep
{
    Folder, // the folder cannot be created or is refused
    Socket, // the socket cannot be made, bound or put to listen
};

// Listens on the name. Beside the socket file lies "<file>%lock", which the
// listening side holds (flock) for as long as it serves: a held lock makes this
// fail with 231, and a socket file whose lock is free is left over and removed
// first. Nothing connects to a live server to find out. On failure *failedStep tells which step failed.
bool PipeListen(const std::wstring& name, PipeListener* listener, PipeListenStep* failedStep);

// Removes the socket file when it is still the one this listener made, then closes.
void PipeUnlisten(PipeListener* listener);

// Waits up to timeoutMs (negative: without limit) for a client and accepts it.
// Returns its descriptor, or -1: 121 after the time-out, otherwise the error.
int PipeAccept(int listenFd, long long timeoutMs);

// How many accepts of this process found no client waiting (a thread that woke
// for nothing); read by the benchmark beside its figures.
std::uint64_t PipeAcceptsFoundNone();

// Connects to the name. timeoutMs 0 waits without limit while the server's queue
// is full. Returns the descriptor, or -1: 2 when no server has the name (missing or
// stale socket, missing folder), 121 when the queue stayed full until the time-out,
// 13 for a refused folder or socket, otherwise the error.
int PipeConnect(const std::wstring& name, unsigned int timeoutMs);

// One read of up to size bytes. Returns the count, or -1: 109 when the peer closed
// (a read of at least one byte that gets nothing).
long long PipeRead(int fd, void* buffer, std::size_t size);

// PipeRead that waits at most timeoutMs (negative: without limit) for the first
// byte: -1 with 121 when none came in time. A read of 0 bytes returns 0 at once.
long long PipeReadWithin(int fd, void* buffer, std::size_t size, long long timeoutMs);

// Writes every byte (no SIGPIPE). False: 232 when the peer closed, 121 when the
// peer's queue stayed full for stallMs (negative: without limit), or the error.
bool PipeWrite(int fd, const void* buffer, std::size_t size, long long stallMs);

// Returns when the peer has read every byte written so far. False: 109 when the
// peer closed before reading everything, 121 when timeoutMs (negative: without
// limit) passed first. A peer that only shut its end down may still read.
bool PipeDrain(int fd, long long timeoutMs);

// Waits up to timeoutMs (negative: without limit) until the listening socket has a
// client waiting or one of the connections can be read without blocking (bytes
// came or the peer closed). Sets *listenReady and readable[i] (count entries)
// accordingly. 1 something is ready, 0 the time-out passed, -1 the error.
int PipeWaitForActivity(int listenFd, const int* fds, std::size_t count, long long timeoutMs,
                        bool* listenReady, bool* readable);

// False once the peer has closed (or the descriptor is not a connection).
bool PipePeerAlive(int fd);

// Ends both directions, so a transfer blocked on the descriptor returns.
void PipeShutdown(int fd);

void PipeClose(int fd);

} // namespace platform

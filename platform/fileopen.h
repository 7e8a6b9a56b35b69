#pragma once
// Opening files with the sharing rule of _wfopen_s: a file open for reading
// lets others read but not write, a file open for writing admits no other
// opener until it is closed. The rule is an flock lock; a conflict is retried
// for up to kLockWaitMilliseconds (another process may be writing its own line)
// and then fails with 13.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// How long an open waits for another opener's lock before it gives up.
constexpr int kLockWaitMilliseconds = 500;

enum class FileOpenMode
{
    kRead,       // "rb"
    kWrite,      // "wb": created or emptied
    kReadWrite,  // "wb+": created or emptied
    kReadAppend, // "ab+": created when missing, every write at the end
};

// Returns 0 and the stream, or the number _wfopen_s would return (2 missing
// file or folder, 13 refused or held by another opener, else errno) and sets
// the last error to it. A refused open never empties the file.
int OpenFileStream(const std::wstring& path, FileOpenMode mode, std::FILE** stream);

// The size of an open file and which file it is (device and inode, never 0
// for an open file).
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};
struct OpenedFile
{
    std::uint64_t size = 0;
    FileIdentity identity;
};

// Descriptors for writers that need no stream buffer: one write per call, and
// every result checked. Each returns 0 or a number as OpenFileStream does, and
// sets the last error to it. Only a regular file is opened: anything else (a
// FIFO, a device) is refused with 13, and its open never blocks. A file that
// another process deleted between the open and the lock is opened again by its
// name, so no bytes go into a file nobody can see. A file this call creates is
// readable and writable by its owner only (0600). A descriptor never takes a
// closed standard stream's number: /dev/null is given that number instead.
enum class AppendOpen
{
    // The appending modes open for reading too, when the file's permissions allow it.
    kExisting,    // for appending; a missing file fails with 2
    kCreate,      // for appending; created empty when missing
    kCreateNew,   // for appending to a file this call creates; an existing one fails with 183
    kCreateEmpty, // for writing from the start; created or emptied
};
// With opened, also the file's size and identity under the lock (after the
// emptying, for kCreateEmpty).
int OpenForWriting(const std::wstring& path, AppendOpen how, int* fd, OpenedFile* opened = nullptr);
// Reads up to count bytes at offset without moving the file position (pread); 0 and
// how many were read, or errno's number.
int ReadAt(int fd, void* bytes, std::size_t count, std::uint64_t offset, std::size_t* read);
// Writes every byte, over partial writes and interruptions, or none: a failure (28 on a
// full disk) cuts the file back to where it stood. The caller holds the exclusive lock.
int WriteAll(int fd, const void* bytes, std::size_t count);
// Closes the descriptor; a failure (data the system could not store) is reported.
int CloseFile(int fd);

} // namespace platform

#pragma once
// Opening a stdio stream by wide name with the sharing rule of _wfopen_s:
// a stream open for reading lets others read but not write, a stream open
// for writing admits no other opener until it is closed.
#include <cstdio>
#include <string>

namespace platform {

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

} // namespace platform

#pragma once
// What the pipe folder's policy and the socket I/O of the local pipes share.
// Only platform/localpipe_*.cpp include it.
#include <string>

#include "platform/lasterror.h"

namespace platform {
namespace pipeinternal {

inline void Fail(int windowsError)
{
    SetLastError(windowsError);
}

struct FolderChoice
{
    std::string path;
    bool custom = false; // named by ZT_PIPE_DIR
};

FolderChoice ChooseFolder();

// Opens the pipe folder (creating it when asked) and checks who may use it.
// Returns the descriptor or -1 with the last error set.
int OpenFolder(const std::string& path, bool custom, bool create);

enum class FolderCall
{
    Bind,
    Connect,
};

// The outcome of ReachInFolder: 0 or the errno of the bind or connect; with
// helperFailed, the errno of the helper thread that a long path needs, which
// could not be made or set up: the bind or connect was never tried, so the error
// says nothing about the server (an EAGAIN here is no full queue).
struct Reach
{
    int error = 0;
    bool helperFailed = false;
};

// Binds or connects the socket to a file of the checked folder dirFd. The path
// goes through the folder's descriptor, never through the folder's name again,
// so a folder swapped in after the check is never reached.
Reach ReachInFolder(int fd, int dirFd, const std::string& fileName, FolderCall call);

} // namespace pipeinternal
} // namespace platform

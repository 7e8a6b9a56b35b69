#pragma once
// What the pipe folder's policy and the socket I/O of the local pipes share.
// Only platform/localpipe_*.cpp include it.
#include <string>
#include <sys/un.h>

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

// The address of a file in the folder; a path too long for sun_path goes
// through the folder's descriptor instead.
sockaddr_un AddressOf(int dirFd, const std::string& folder, const std::string& fileName);

} // namespace pipeinternal
} // namespace platform

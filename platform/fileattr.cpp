/*
 * Looks paths up with stat or lstat; only the attribute query records the last error, the missing
 * test just answers.
 */
#include "platform/fileattr.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

bool GetFileAttributes(const std::wstring& path, FileAttributes* attributes)
{
    const std::string name = WideToFileName(path);
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // Null attributes turn the call into a plain existence test.
    if (attributes) {
        attributes->isFolder = S_ISDIR(st.st_mode);
    }
    return true;
}

bool EntryIsMissing(const std::wstring& path)
{
    const std::string name = WideToFileName(path);
    struct stat st;
    if (name.empty()) {
        return true;
    }
    if (::lstat(name.c_str(), &st) == 0) {
        return false;
    }
    // ENOTDIR arises when a component on the way is not a folder, as for "a/b" where "a" is a
    // regular file.
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace platform

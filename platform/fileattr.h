#pragma once
// The attributes of a file-system entry, as GetFileAttributesExW reports them.
#include <string>

namespace platform {

struct FileAttributes
{
    bool isFolder = false;
};

// False with the last error set when the entry does not exist or cannot be read.
// The path is read as written; links are followed.
bool GetFileAttributes(const std::wstring& path, FileAttributes* attributes);

// True only when nothing is at path: the entry (a link itself, not its target)
// or a folder on the way to it does not exist. An entry that cannot be looked
// at for lack of rights is there.
bool EntryIsMissing(const std::wstring& path);

} // namespace platform

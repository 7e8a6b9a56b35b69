/*
 * Builds an absolute path from text: a relative path is prefixed with the current folder, the
 * whole is split into parts, and the parts are joined again with '/'. Apart from reading the
 * current folder it does not consult the file system, so the path need not exist.
 */
#include "platform/fullpath.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

bool CurrentFolder(std::wstring* folder)
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            *folder = FileNameToWide(buffer.data(), std::char_traits<char>::length(buffer.data()));
            return true;
        }
        // ERANGE means the buffer was too small; other errors end the search at once.
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            SetLastErrorFromErrno();
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

bool GetFullPath(const std::wstring& path, std::wstring* result)
{
    if (path.empty() || !result) {
        SetLastError(ErrorFromErrno(ENOENT));
        return false;
    }
    std::wstring text;
    // A leading '\' counts as absolute too, so the current folder is not read.
    if (!IsSeparator(path[0])) {
        if (!CurrentFolder(&text)) {
            return false;
        }
        text += L'/';
    }
    text += path;

    std::vector<std::wstring> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) {
            ++end;
        }
        // Only trailing separators were left, so there is no further part.
        if (end == i) {
            break;
        }
        const std::wstring part = text.substr(i, end - i);
        if (part == L"..") {
            // With "/home/u" current, "../a//b\" drops "u" and gives "/home/a/b/".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (part != L".") {
            parts.push_back(part);
        }
        i = end;
    }

    std::wstring full;
    for (const std::wstring& part : parts) {
        full += L'/';
        full += part;
    }
    // A final separator stays, as it does on Windows ("a\b\" names the folder).
    if (full.empty() || IsSeparator(text.back())) {
        full += L'/';
    }
    // The final separator counts towards the limit.
    if (full.size() > kMaxPathLength) {
        SetLastError(ErrorFromErrno(ENAMETOOLONG));
        return false;
    }
    *result = full;
    return true;
}

} // namespace platform

#include "foundation/filepath.h"

#include "foundation/exception.h"
#include "platform/exepath.h"
#include "platform/fileattr.h"
#include "platform/fullpath.h"
#include "platform/lasterror.h"

namespace ZT {

FilePath::FilePath(const ZChar* path)
{
    if (!path) {
        throw Error(L"FilePath::FilePath(const ZChar *) fails#Invalid Parameters.");
    }
    m_strAbsolutePath = TurnSeparators(path);
    const ZString text = m_strAbsolutePath;
    RelativeToAbsolutePath(text.c_str(), &m_strAbsolutePath);
}

FilePath::FilePath(const FilePath& other) = default;

FilePath& FilePath::operator=(const FilePath& other) = default;

FilePath::~FilePath() = default;

void FilePath::SetFilePath(const ZString& path)
{
    m_strAbsolutePath = TurnSeparators(path.c_str());
    ZString absolute = m_strAbsolutePath;
    RelativeToAbsolutePath(m_strAbsolutePath.c_str(), &absolute);
    m_strAbsolutePath = absolute;
}

ZString FilePath::TurnSeparators(const ZChar* path)
{
    ZString text(path);
    for (ZChar& c : text) {
        if (c == L'\\') {
            c = L'/';
        }
    }
    return text;
}

void FilePath::RelativeToAbsolutePath(const ZChar* path, ZString* result)
{
    if (!path || !result) {
        throw Error(L"FilePath::RelativeToAbsolutePath(const ZChar *) fails#Invalid Parameters.");
    }
    const ZString text(path);
    if (text.empty()) {
        return;
    }
    ZString executable;
    if (!platform::GetExecutablePath(&executable)) {
        throw SystemException(L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetModuleFileName fails.",
                              platform::GetLastError());
    }
    ZString joined;
    const bool absolute = text[0] == L'/' || text[0] == L'\\';
    if (text.size() >= 2 && !absolute) {
        joined = executable.substr(0, executable.rfind(L'/') + 1) + text;
    } else {
        joined = text;
    }
    ZString full;
    if (!platform::GetFullPath(joined, &full)) {
        throw SystemException(L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetFullPathName fails.",
                              platform::GetLastError());
    }
    *result = full;
}

ZString FilePath::GetFullPath() const
{
    return m_strAbsolutePath;
}

ZString FilePath::GetDirectory() const
{
    const std::size_t slash = m_strAbsolutePath.rfind(L'/');
    if (slash == ZString::npos) {
        return m_strAbsolutePath;
    }
    return m_strAbsolutePath.substr(0, slash + 1);
}

ZString FilePath::GetFileName() const
{
    const std::size_t slash = m_strAbsolutePath.rfind(L'/');
    if (slash == ZString::npos) {
        return m_strAbsolutePath;
    }
    return m_strAbsolutePath.substr(slash + 1);
}

bool FilePath::Exists() const
{
    platform::FileAttributes attributes;
    if (!platform::GetFileAttributes(m_strAbsolutePath, &attributes)) {
        return false;
    }
    return !attributes.isFolder;
}

} // namespace ZT

/*
 * Turns a path text into an absolute path with '/' separators and answers questions about its
 * parts by searching that text. Construction and SetFilePath both turn the separators first and
 * then go through RelativeToAbsolutePath, which joins most relative paths to the executable's
 * folder before the platform resolves the result. That folder comes from one record shared by the
 * whole process. FileNameOf reaches the same name from the text alone where it can, and otherwise
 * builds a temporary FilePath.
 */
#include "foundation/filepath.h"

#include <cerrno>

#include "foundation/exception.h"
#include "platform/exepath.h"
#include "platform/fileattr.h"
#include "platform/fullpath.h"
#include "platform/lasterror.h"

namespace ZT {

namespace {

// Both kinds count, because RelativeToAbsolutePath and FileNameOf can be given text whose
// separators have not been turned.
bool IsSeparator(ZChar c)
{
    return c == L'/' || c == L'\\';
}

// The executable's folder (with its final '/'), read once per process: the
// executable of a running process does not move. Never destroyed: static
// destructors log too.
struct ExecutableFolder
{
    bool found = false;
    int error = 0;
    ZString folder;
    bool normalised = false; // the folder is its own full path
};

// The initialiser of the static runs once, even when threads arrive together. A failure is kept as
// well: later calls get the stored error and do not ask the platform again.
const ExecutableFolder& Executable()
{
    static const ExecutableFolder& value = *[] {
        ExecutableFolder* result = new ExecutableFolder();
        ZString executable;
        if (!platform::GetExecutablePath(&executable)) {
            result->error = platform::GetLastError();
            return result;
        }
        result->found = true;
        // Keeps the final '/', so that a relative path can be appended directly: "/opt/app/run"
        // gives "/opt/app/".
        result->folder = executable.substr(0, executable.rfind(L'/') + 1);
        ZString full;
        result->normalised = platform::GetFullPath(result->folder, &full) && full == result->folder;
        return result;
    }();
    return value;
}

// Reads the platform's last error, so the failing call, or a SetLastError, must come immediately
// before it.
[[noreturn]] void ThrowFullPathFails()
{
    throw SystemException(L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetFullPathName fails.",
                          platform::GetLastError());
}

} // namespace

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
    const ExecutableFolder& executable = Executable();
    if (!executable.found) {
        // The failure may date from a much earlier call, so its number is made the last error
        // again before the throw.
        platform::SetLastError(executable.error);
        throw SystemException(L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetModuleFileName fails.",
                              executable.error);
    }
    ZString joined;
    const bool absolute = IsSeparator(text[0]);
    if (text.size() >= 2 && !absolute) {
        joined = executable.folder + text;
    } else {
        joined = text;
    }
    ZString full;
    if (!platform::GetFullPath(joined, &full)) {
        ThrowFullPathFails();
    }
    *result = full;
}

ZString FilePath::FileNameOf(const ZString& path)
{
    // The text decides when it has two characters or more, no "." or ".."
    // part and no final separator: the full path is then the folder (for a
    // relative path) and the parts joined by single separators, and its last part
    // is the name. Anything else takes the long way.
    const std::size_t n = path.size();
    const ExecutableFolder& executable = Executable();
    // A zero character rules out the short way, since the long way passes c_str() and would cut
    // the text there.
    if (n >= 2 && !IsSeparator(path[n - 1]) && path.find(L'\0') == ZString::npos && executable.found) {
        const bool absolute = IsSeparator(path[0]);
        std::size_t joinedLength = 0;
        std::size_t last = 0;
        // For a relative path the folder must already be in full form, or the length added for it
        // below could differ from that of the real full path.
        bool plain = absolute || executable.normalised;
        for (std::size_t start = 0; plain && start <= n;) {
            std::size_t end = start;
            while (end < n && !IsSeparator(path[end])) {
                ++end;
            }
            const std::size_t length = end - start;
            if ((length == 1 && path[start] == L'.') ||
                (length == 2 && path[start] == L'.' && path[start + 1] == L'.')) {
                plain = false;
            } else if (length > 0) {
                // Each part counts with the separator before it, and empty parts are skipped.
                // "logs//a.txt" gives 5 + 6 = 11, with last at 6; the folder "/opt/app/" then adds
                // 8, which makes the 19 characters of "/opt/app/logs/a.txt".
                joinedLength += length + 1;
                last = start;
            }
            start = end + 1;
        }
        if (plain) {
            if (!absolute) {
                joinedLength += executable.folder.size() - 1;
            }
            if (joinedLength > platform::kMaxPathLength) {
                platform::SetLastError(platform::ErrorFromErrno(ENAMETOOLONG));
                ThrowFullPathFails();
            }
            return path.substr(last);
        }
    }
    return FilePath(path.c_str()).GetFileName();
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
    // Any failure to read the attributes counts as not existing; the caller gets no exception.
    if (!platform::GetFileAttributes(m_strAbsolutePath, &attributes)) {
        return false;
    }
    return !attributes.isFolder;
}

} // namespace ZT

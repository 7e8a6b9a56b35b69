// The platform's path, attribute, open, delete and move stand-ins.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exepath.h"
#include "platform/fileattr.h"
#include "platform/fileopen.h"
#include "platform/fileops.h"
#include "platform/fullpath.h"
#include "platform/lasterror.h"
#include "platform/textconv.h"
#include "temp_dir.h"

using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::WriteBytes;

namespace {

// Temp folder paths come as bytes while the platform calls take wide strings. Passing the size
// means the conversion does not depend on a terminator.
std::wstring Wide(const std::string& s)
{
    return platform::Utf8ToWide(s.data(), s.size());
}

} // namespace

TEST(PlatformFullPath, Normalises)
{
    // One row holds an input path and the full path expected from it. Both are string literals, so
    // the pointers stay valid for the whole test.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* full;
    };
    // Backslashes count as separators and runs of them collapse. In "/a/./b/../c" the "." is
    // dropped and ".." takes "b" away, leaving "/a/c". A ".." at the root has nothing to remove
    // and stays at "/". A trailing separator survives, so "/a/b\" becomes "/a/b/". Names that
    // merely begin with dots, such as "..." and ".b", are ordinary names.
    const Case cases[] = {
        {L"/a/b", L"/a/b"},        {L"\\a\\b", L"/a/b"},  {L"/a\\b/c", L"/a/b/c"}, {L"//a", L"/a"},
        {L"/a/./b/../c", L"/a/c"}, {L"/..", L"/"},        {L"/../..", L"/"},       {L"/a/..", L"/"},
        {L"/a/../", L"/"},         {L"/a/b\\", L"/a/b/"}, {L"/a/...", L"/a/..."},  {L"/a/.b", L"/a/.b"},
    };
    for (const Case& c : cases) {
        std::wstring full;
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
        // path tells which row it was.
        EXPECT_TRUE(platform::GetFullPath(c.path, &full)) << c.path;
        EXPECT_EQ(c.full, full) << c.path;
    }
}

TEST(PlatformFullPath, RelativeGoesToTheCurrentFolder)
{
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    // The expected results are built from the folder the process is really in, so the test can be
    // started from anywhere.
    std::wstring folder = Wide(cwd);
    std::wstring full;
    ASSERT_TRUE(platform::GetFullPath(L"x", &full));
    // The root already ends in a slash, so joining it like any other folder would expect "//x"
    // instead of "/x".
    EXPECT_EQ(folder == L"/" ? L"/x" : folder + L"/x", full);
    // Nothing here creates "y", yet "y/.." must cancel out, so the path is worked out without
    // needing its parts to exist.
    ASSERT_TRUE(platform::GetFullPath(L"./y/../z", &full));
    EXPECT_EQ(folder == L"/" ? L"/z" : folder + L"/z", full);
}

TEST(PlatformFullPath, OverTheLimitFailsAndLeavesTheResult)
{
    // A recognisable value in the result shows whether the failing call writes to it.
    std::wstring full = L"kept";
    // Cleared first, so that the number checked below can only come from the call under test.
    platform::SetLastError(0);
    // The slash counts towards the limit: 1 + 260 = 261 characters are refused, while 1 + 259 =
    // 260 further down are accepted.
    EXPECT_FALSE(platform::GetFullPath(L"/" + std::wstring(260, L'x'), &full));
    EXPECT_EQ(36, platform::GetLastError());
    EXPECT_EQ(L"kept", full);
    EXPECT_TRUE(platform::GetFullPath(L"/" + std::wstring(259, L'x'), &full));
    EXPECT_EQ(260u, full.size());
}

TEST(PlatformExePath, IsTheRunningProgram)
{
    std::wstring path;
    ASSERT_TRUE(platform::GetExecutablePath(&path));
    // readlink adds no terminator. Zero-filling the buffer and offering it one byte less than its
    // size keeps the text terminated whatever its length.
    char exe[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(Wide(exe), path);
}

TEST(PlatformFileAttributes, FileFolderMissing)
{
    TempDir dir;
    WriteBytes(dir.file("f"), "x");
    platform::FileAttributes attributes;
    // The attributes are read only after a call that succeeded, hence ASSERT here and for the
    // folder below. After the missing file only the error is checked.
    ASSERT_TRUE(platform::GetFileAttributes(Wide(dir.file("f")), &attributes));
    EXPECT_FALSE(attributes.isFolder);
    ASSERT_TRUE(platform::GetFileAttributes(dir.wpath(), &attributes));
    EXPECT_TRUE(attributes.isFolder);
    EXPECT_FALSE(platform::GetFileAttributes(Wide(dir.file("missing")), &attributes));
    EXPECT_EQ(2, platform::GetLastError());
}

// Missing means nothing is there: not a link whose target has gone, not an
// entry the caller may not look at (that case runs unprivileged in the picker's tests).
TEST(PlatformFileAttributes, EntryIsMissingOnlyWhenNothingIsThere)
{
    TempDir dir;
    WriteBytes(dir.file("f"), "x");
    // "gone" is never created, so "dangling" is a real folder entry whose target cannot be
    // reached.
    ASSERT_EQ(0, ::symlink(dir.file("gone").c_str(), dir.file("dangling").c_str()));
    EXPECT_FALSE(platform::EntryIsMissing(Wide(dir.file("f"))));
    EXPECT_FALSE(platform::EntryIsMissing(dir.wpath()));
    // A check that followed the link would find no target and wrongly call the entry missing.
    EXPECT_FALSE(platform::EntryIsMissing(Wide(dir.file("dangling"))));
    EXPECT_TRUE(platform::EntryIsMissing(Wide(dir.file("gone"))));
    // The system reports a file in the middle of a path with a different errno than a missing
    // name, but both have to count as missing.
    EXPECT_TRUE(platform::EntryIsMissing(Wide(dir.file("f") + "/below")));    // a file on the way
    EXPECT_TRUE(platform::EntryIsMissing(Wide(dir.file("gone") + "/below"))); // a missing folder on the way
    // An empty path names no entry, so it counts as missing too.
    EXPECT_TRUE(platform::EntryIsMissing(L""));
}

TEST(PlatformFileOpen, StreamsAreCloseOnExecAndLocked)
{
    TempDir dir;
    const std::wstring path = Wide(dir.file("f"));
    std::FILE* stream = nullptr;
    // Nothing has written "f" yet, so this mode has to create the file as well as open it.
    ASSERT_EQ(0, platform::OpenFileStream(path, platform::FileOpenMode::kReadAppend, &stream));
    ASSERT_TRUE(stream);
    // Without this flag a program started by exec would inherit the descriptor, and could keep the
    // file open and locked after this process closed it.
    EXPECT_TRUE(::fcntl(::fileno(stream), F_GETFD) & FD_CLOEXEC);
    std::FILE* second = nullptr;
    platform::SetLastError(0);
    // Both opens happen in one process, so the lock has to conflict between separate opens, not
    // just between processes. The error is both returned and stored as the last error.
    EXPECT_EQ(13, platform::OpenFileStream(path, platform::FileOpenMode::kRead, &second));
    EXPECT_EQ(13, platform::GetLastError());
    EXPECT_EQ(nullptr, second);
    // Closing the first stream gives up its lock. The same open that was just refused must now
    // succeed, so this has to come first.
    std::fclose(stream);
    ASSERT_EQ(0, platform::OpenFileStream(path, platform::FileOpenMode::kRead, &second));
    std::fclose(second);
}

TEST(PlatformErrors, OnlyTheLockConflictIsAccessDenied)
{
    // A refused lock is the sharing conflict; EAGAIN from anything else (no thread,
    // no memory for a socket) keeps its own number.
    EXPECT_EQ(13, platform::ErrorFromErrno(platform::ErrnoOfLock(EWOULDBLOCK)));
    // EAGAIN and EWOULDBLOCK are the same number on Linux, so ErrorFromErrno alone cannot
    // recognise a refused lock. Only the caller knows where the errno came from, and passes it
    // through ErrnoOfLock first.
    EXPECT_EQ(EAGAIN, platform::ErrorFromErrno(EAGAIN));
    // Other lock failures pass through both steps unchanged.
    EXPECT_EQ(ENOLCK, platform::ErrorFromErrno(platform::ErrnoOfLock(ENOLCK)));
    EXPECT_EQ(13, platform::ErrorFromErrno(EACCES));
}

TEST(PlatformFileOps, DeleteAndMove)
{
    TempDir dir;
    WriteBytes(dir.file("a"), "A");
    WriteBytes(dir.file("b"), "B");
    // Both files exist, so the move must be refused. The target keeps its "B", and "a" must still
    // be there for the next move.
    EXPECT_FALSE(platform::MoveFileNoReplace(Wide(dir.file("a")), Wide(dir.file("b"))));
    EXPECT_EQ(183, platform::GetLastError());
    EXPECT_EQ("B", ReadBytes(dir.file("b")));
    EXPECT_TRUE(platform::MoveFileNoReplace(Wide(dir.file("a")), Wide(dir.file("c"))));
    EXPECT_FALSE(PathExists(dir.file("a")));
    EXPECT_EQ("A", ReadBytes(dir.file("c")));
    // "a" was moved to "c" above, so now it is the source that is missing, which gives a different
    // error from an occupied target.
    EXPECT_FALSE(platform::MoveFileNoReplace(Wide(dir.file("a")), Wide(dir.file("d"))));
    EXPECT_EQ(2, platform::GetLastError());

    EXPECT_TRUE(platform::DeleteFile(Wide(dir.file("c"))));
    EXPECT_FALSE(PathExists(dir.file("c")));
    EXPECT_FALSE(platform::DeleteFile(Wide(dir.file("c"))));
    EXPECT_EQ(2, platform::GetLastError());
    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0700));
    // DeleteFile removes files only. EISDIR is 21 on Linux, so getting 13 shows that the errno was
    // translated.
    EXPECT_FALSE(platform::DeleteFile(Wide(dir.file("folder"))));
    EXPECT_EQ(13, platform::GetLastError()); // EISDIR
}

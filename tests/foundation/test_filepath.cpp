// ZT::FilePath: separators, the executable's folder, the 260-character limit, parts.
#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/exception.h"
#include "foundation/filepath.h"
#include "platform/textconv.h"
#include "probe.h"
#include "support/thrown.h"
#include "temp_dir.h"

using testing_support::ErrorOf;
using testing_support::ProbePath;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::ThrownError;
using testing_support::WriteBytes;

namespace {

// The system calls below give bytes while FilePath works in wide text, so their results are
// converted before they are compared.
std::wstring Wide(const std::string& s)
{
    return platform::Utf8ToWide(s.data(), s.size());
}

// The folder of the running test program, with its final '/'.
std::wstring ExecutableFolder()
{
    char exe[4096] = {};
    // readlink adds no terminator and returns a count, so the string is built from that count, and
    // from 0 when the call fails. For "/usr/bin/t" the last '/' is at 8 and 9 characters are kept.
    // With an empty path rfind gives npos, npos + 1 wraps to 0 and the result is empty, which the
    // caller's ASSERT_FALSE catches.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
    return Wide(path.substr(0, path.rfind('/') + 1));
}

// Unlike ExecutableFolder, the result has no final '/' unless it is the root itself. A failed
// getcwd gives an empty string, which the test asserts against.
std::wstring CurrentFolder()
{
    char cwd[4096] = {};
    return Wide(::getcwd(cwd, sizeof cwd) ? cwd : "");
}

// The two texts tell apart which path broke the limit: the folded result, or the path of the
// running program.
const wchar_t kFullPathFails[] = L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetFullPathName fails.";
const wchar_t kModuleFails[] = L"FilePath::RelativeToAbsolutePath(const ZChar *)::GetModuleFileName fails.";

} // namespace

// Relative text of two characters or more is joined to the program's folder, whatever the current
// folder is. Both separators count alike, doubled ones merge, and ".." is folded in the text, so
// "sub/../x" works although no "sub" is made.
TEST(FilePath, RelativePathsGoToTheExecutablesFolder)
{
    const std::wstring exe = ExecutableFolder();
    ASSERT_FALSE(exe.empty());
    struct Case
    {
        const wchar_t* text;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"./Log", exe + L"Log"},    {L"Log", exe + L"Log"},       {L"xy", exe + L"xy"},
        {L"a/b\\c", exe + L"a/b/c"}, {L"a\\b\\c", exe + L"a/b/c"}, {L"sub/../x", exe + L"x"},
        {L"a//b", exe + L"a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ZT::FilePath(c.text).GetFullPath()) << c.text;
    }
}

// Text of one character is the exception to the rule above: it goes to the current folder, while
// "xy" already goes to the executable's.
TEST(FilePath, OneCharacterPathResolvesAgainstTheCurrentFolder)
{
    const std::wstring cwd = CurrentFolder();
    ASSERT_FALSE(cwd.empty());
    // A current folder of "/" already ends in the separator, so adding L"/x" to it would expect
    // "//x".
    EXPECT_EQ(cwd == L"/" ? L"/x" : cwd + L"/x", ZT::FilePath(L"x").GetFullPath());
    EXPECT_EQ(cwd, ZT::FilePath(L".").GetFullPath());
}

// Folding is done on the text, so none of these entries needs to exist. A ".." at the root stays
// at the root, as in "/../../a" giving "/a". A final '/' in the text is kept, but a final "." or
// ".." leaves none behind: "/a/b/" stays, and "/a/b/." becomes "/a/b".
TEST(FilePath, AbsolutePathsStayAndFold)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"/x/../y", L"/y"}, {L"\\x\\..\\y", L"/y"}, {L"/a/./b", L"/a/b"}, {L"/a//b///c", L"/a/b/c"},
        {L"/..", L"/"},      {L"/../../a", L"/a"},   {L"/", L"/"},         {L"/a/b/", L"/a/b/"},
        {L"/a/b/..", L"/a"}, {L"/a/b/.", L"/a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ZT::FilePath(c.text).GetFullPath()) << c.text;
    }
}

TEST(FilePath, LinksAreNotResolved)
{
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0700));
    ASSERT_EQ(0, ::symlink("real", dir.file("link").c_str()));
    const std::wstring text = dir.wpath() + L"/link/../f";
    EXPECT_EQ(dir.wpath() + L"/f", ZT::FilePath(text.c_str()).GetFullPath());
}

TEST(FilePath, EmptyTextGivesAnEmptyPath)
{
    const ZT::FilePath path(L"");
    EXPECT_EQ(L"", path.GetFullPath());
    EXPECT_EQ(L"", path.GetDirectory());
    EXPECT_EQ(L"", path.GetFileName());
    // Filled beforehand to show that empty text leaves the output alone instead of clearing it. A
    // caller that may pass empty text must therefore set the result first.
    ZString result = L"untouched";
    ZT::FilePath::RelativeToAbsolutePath(L"", &result);
    EXPECT_EQ(L"untouched", result);
}

// A null text raises ZT::Error, not the SystemException used for failed system calls. Each message
// names the function that was called, so the constructor has to make its own check before it hands
// the text on.
TEST(FilePath, NullTextsAreBadArguments)
{
    EXPECT_EQ(L"FilePath::FilePath(const ZChar *) fails#Invalid Parameters.",
              ErrorOf<ZT::Error>([] { ZT::FilePath path(static_cast<const ZChar*>(nullptr)); }).message);
    ZString result;
    EXPECT_EQ(L"FilePath::RelativeToAbsolutePath(const ZChar *) fails#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { ZT::FilePath::RelativeToAbsolutePath(nullptr, &result); }).message);
}

TEST(FilePath, LimitIs260Characters)
{
    struct Case
    {
        std::size_t length;
        bool fits;
    };
    for (const Case c : {Case{259, true}, Case{260, true}, Case{261, false}, Case{400, false}}) {
        // The leading '/' is part of the count: for 260 it is followed by 259 letters. That length
        // still fits, and 261 is the first to fail.
        const std::wstring text = L"/" + std::wstring(c.length - 1, L'a');
        if (c.fits) {
            EXPECT_EQ(text, ZT::FilePath(text.c_str()).GetFullPath()) << c.length;
            continue;
        }
        const ThrownError e = ErrorOf<ZT::SystemException>([&] { ZT::FilePath path(text.c_str()); });
        EXPECT_EQ(kFullPathFails, e.message) << c.length;
        EXPECT_EQ(36, e.number) << c.length; // ENAMETOOLONG
    }
}

// The limit is checked after folding. Here 1 + 290 + 5 = 296 characters go in, more than 260, and
// 2 come out, so nothing is thrown.
TEST(FilePath, LimitAppliesToTheFoldedResult)
{
    // 300 characters of text that fold to a short path.
    const std::wstring text = L"/" + std::wstring(290, L'a') + L"/../b";
    EXPECT_EQ(L"/b", ZT::FilePath(text.c_str()).GetFullPath());
}

// The failure is not rolled back: after the throw the object holds the new text of 303 characters
// with its separators turned, and "/App/Log" is gone. Code that catches the exception must not
// count on the earlier path.
TEST(FilePath, FailedSetFilePathKeepsTheTurnedText)
{
    ZT::FilePath path(L"/App/Log");
    const std::wstring text = L"\\" + std::wstring(300, L'a') + L"\\b";
    EXPECT_THROW(path.SetFilePath(text), ZT::SystemException);
    EXPECT_EQ(L"/" + std::wstring(300, L'a') + L"/b", path.GetFullPath());
}

TEST(FilePath, SetFilePathResolvesLikeConstruction)
{
    ZT::FilePath path(L"/App/Log");
    // The relative text is resolved against the executable's folder; the object's former folder
    // "/App/" plays no part.
    path.SetFilePath(L"a\\b");
    EXPECT_EQ(ExecutableFolder() + L"a/b", path.GetFullPath());
    const ZT::FilePath copy(path);
    EXPECT_EQ(path.GetFullPath(), copy.GetFullPath());
}

// The directory keeps its final '/', so directory and name put together give the full path again,
// as "/App/" and "Log" do. A path that ends in '/' has an empty name.
TEST(FilePath, DirectoryAndFileName)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* directory;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"/App/Log", L"/App/", L"Log"},
        {L"/App/sub/", L"/App/sub/", L""},
        {L"/", L"/", L""},
        {L"/Log.out", L"/", L"Log.out"},
    };
    for (const Case& c : cases) {
        const ZT::FilePath path(c.text);
        EXPECT_EQ(c.directory, path.GetDirectory()) << c.text;
        EXPECT_EQ(c.name, path.GetFileName()) << c.text;
    }
}

TEST(FilePath, ExistsOnlyForEntriesThatAreNotFolders)
{
    TempDir dir;
    WriteBytes(dir.file("file"), "x");
    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0700));
    EXPECT_TRUE(ZT::FilePath((dir.wpath() + L"/file").c_str()).Exists());
    EXPECT_FALSE(ZT::FilePath((dir.wpath() + L"/folder").c_str()).Exists());
    EXPECT_FALSE(ZT::FilePath((dir.wpath() + L"/missing").c_str()).Exists());
}

// Running a copy from another folder shows that the base is taken from the running program itself,
// not from the tests' program or the folder it was started in.
TEST(FilePath, ProgramElsewhereResolvesAgainstItsOwnFolder)
{
    TempDir dir;
    const std::string copy = dir.file("probe");
    std::filesystem::copy_file(ProbePath(), copy);
    int status = 0;
    EXPECT_EQ(dir.path() + "/Log", RunProgram(copy, {"path", "./Log"}, nullptr, &status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(dir.path() + "/Log", RunProgram(copy, {"path", "sub\\..\\Log"}, nullptr, &status));
}

TEST(FilePath, ExecutablePathOverTheLimitFailsAndIsNeverCut)
{
    TempDir dir;
    std::string folder = dir.path();
    // Each pass adds 41 characters and makes that level at once, because mkdir needs the parent to
    // exist. Starting from 20 characters, six passes give 266 and a seventh gives 307. Each single
    // name stays short, so the length of the whole path is what goes over the limit.
    while (folder.size() < 270) {
        folder += "/" + std::string(40, 'd');
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    }
    const std::string copy = folder + "/probe";
    std::filesystem::copy_file(ProbePath(), copy);
    int status = 0;
    const std::string out = RunProgram(copy, {"path", "./Log"}, nullptr, &status);
    EXPECT_EQ(1, status);
    // The probe reports the exception's type, message and number in place of a path, so a program
    // path cut to 260 characters would show up as a mismatch here.
    EXPECT_EQ("SystemException:" + platform::WideToUtf8(kModuleFails, std::wcslen(kModuleFails)) + ":36",
              out);
    // An absolute path needs no executable folder, but the name is still asked for.
    const std::string absolute = RunProgram(copy, {"path", "/x"}, nullptr, &status);
    EXPECT_EQ(1, status) << absolute;
}

// A lone 0xE9 is not valid UTF-8, and a lossy conversion would turn it into U+FFFD, which is EF BF
// BD in UTF-8. The log would then be sought in a folder with that other name, so the last check
// looks for it.
TEST(FilePath, AFolderNameThatIsNotUtf8StillHoldsTheLog)
{
    // The executable's folder is named "caf" and the byte 0xE9 (Latin-1 e acute):
    // its path must come back from the system and go out to it byte for byte.
    TempDir dir;
    const std::string folder = dir.path() + "/caf\xE9";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string program = folder + "/foundation_probe";
    std::filesystem::copy_file(ProbePath(), program);
    ASSERT_EQ(0, ::chmod(program.c_str(), 0700));
    int status = 0;
    const std::string exe = RunProgram(program, {"log", "line beside the program"}, nullptr, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(program, exe);
    const std::string log = testing_support::ReadBytes(folder + "/Log.out");
    // The log is UTF-16LE, so a search through its raw bytes would not find the plain text; it is
    // decoded first.
    const std::wstring text = platform::Utf16LeToWide(log.data(), log.size());
    EXPECT_NE(std::wstring::npos, text.find(L"line beside the program")) << log.size() << " bytes";
    // Nothing went to a folder with the byte replaced.
    EXPECT_FALSE(testing_support::PathExists(dir.path() + "/caf\xEF\xBF\xBD"));
}

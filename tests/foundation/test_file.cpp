// ZT::File: append versus rewrite, marks, refused codes, size, delete and rename.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/filestream.h"
#include "hex.h"
#include "platform/textconv.h"
#include "support/thrown.h"
#include "temp_dir.h"

using testing_support::ErrorNumberOf;
using testing_support::ErrorOf;
using testing_support::Hex;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::ThrownError;
using testing_support::WriteBytes;

namespace {

// The name is decoded from UTF-8 and joined to the folder's wide path with one '/', so it may
// itself hold a subfolder, as "missing/f" does. Since the result is absolute, FilePath does not
// resolve it against the executable's folder.
ZT::File FileAt(const TempDir& dir, const std::string& name)
{
    const std::wstring path = dir.wpath() + L"/" + platform::Utf8ToWide(name.data(), name.size());
    return ZT::File(ZT::FilePath(path.c_str()));
}

// Gives the UTF-16LE bytes without a mark; a case that expects one puts FF FE in front itself.
// Each character used here takes two bytes, so L"x\r\n" becomes 6 bytes.
std::string Utf16(const std::wstring& text)
{
    return platform::WideToUtf16Le(text.data(), text.size());
}

// The second line makes the encodings distinguishable: U+4E2D is E4 B8 AD in UTF-8 and 2D 4E in
// UTF-16LE. The lines hold no line ends, so each "\r\n" in the expected contents must be added by
// File.
const std::vector<ZString> kTwoLines{L"ab", L"\x4E2D"};

} // namespace

// A mark appears when three things meet: the caller asks for it, the code is 1 or 2, and the file
// starts empty, being either missing or rewritten. With the mark, the two lines in UTF-16LE make 2
// + 7 * 2 = 16 bytes. Code 0 writes no mark even when asked. The code 9 row expects UTF-8 bytes,
// so it relies on the tests running under a UTF-8 locale.
TEST(File, AppendAndWriteBytes)
{
    const std::string old = "OLD";
    struct Case
    {
        bool append;
        bool exists; // holding "OLD"
        bool mark;
        // Kept as a plain int and cast at the call, so that a row can hold a value such as 9
        // beside the ordinary codes.
        int code;
        std::string expected;
    };
    const Case cases[] = {
        // A missing file is written from the start, with the mark when asked.
        {true, false, true, 2, "\xFF\xFE" + Utf16(L"ab\r\n\x4E2D\r\n")},
        {true, false, false, 2, Utf16(L"ab\r\n\x4E2D\r\n")},
        {true, false, true, 1,
         "\xEF\xBB\xBF"
         "ab\r\n\xE4\xB8\xAD\r\n"},
        {true, false, true, 0, "ab\r\n\xE4\xB8\xAD\r\n"},
        // An existing file gets no mark, whatever the caller asks.
        {true, true, true, 2, old + Utf16(L"ab\r\n\x4E2D\r\n")},
        {true, true, true, 1, old + "ab\r\n\xE4\xB8\xAD\r\n"},
        {true, true, false, 0, old + "ab\r\n\xE4\xB8\xAD\r\n"},
        {true, true, false, 9, old + "ab\r\n\xE4\xB8\xAD\r\n"}, // other codes: the locale's charset
        // A rewrite empties first.
        {false, true, true, 2, "\xFF\xFE" + Utf16(L"ab\r\n\x4E2D\r\n")},
        {false, true, false, 1, "ab\r\n\xE4\xB8\xAD\r\n"},
        {false, false, true, 0, "ab\r\n\xE4\xB8\xAD\r\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each row keeps the file written by one row from turning the next row's
        // missing file into an existing one.
        TempDir dir;
        if (c.exists) {
            WriteBytes(dir.file("f"), old);
        }
        ZT::File file = FileAt(dir, "f");
        const auto code = static_cast<ENUM_FILE_ENCODING>(c.code);
        const bool result = c.append ? file.AppendAllLines(kTwoLines, c.mark, code)
                                     : file.WriteAllLines(kTwoLines, c.mark, code);
        const std::string what = std::string(c.append ? "append" : "write") +
                                 (c.exists ? " existing" : " missing") + (c.mark ? " mark" : "") + " code " +
                                 std::to_string(c.code);
        EXPECT_TRUE(result) << what;
        // UTF-16 contents hold zero bytes and the marks are not printable, so both sides are
        // compared as hex to keep a mismatch readable.
        EXPECT_EQ(Hex(c.expected), Hex(ReadBytes(dir.file("f")))) << what;
    }
}

// Both calls ask for a mark, but the second finds the file already there and leaves it out. The
// result is one mark and ten characters, 2 + 20 = 22 bytes, with no FF FE between the lines.
TEST(File, AppendsAddUp)
{
    TempDir dir;
    ZT::File file = FileAt(dir, "f");
    EXPECT_TRUE(file.AppendAllLines({L"one"}, true, FILE_ENCODING_UTF16LE));
    EXPECT_TRUE(file.AppendAllLines({L"two"}, true, FILE_ENCODING_UTF16LE));
    EXPECT_EQ("\xFF\xFE" + Utf16(L"one\r\ntwo\r\n"), ReadBytes(dir.file("f")));
}

// An empty list is still a successful write: a missing file is created, and it gets the mark under
// the same conditions as a file with lines. A rewrite with nothing to add still drops the old
// content, so "OLD" becomes an empty file.
TEST(File, NoLines)
{
    struct Case
    {
        bool exists;
        bool append;
        bool mark;
        int code;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, true, 1, "\xEF\xBB\xBF"},
        {false, false, true, 2, "\xFF\xFE"},
        {false, false, false, 2, ""},
        {true, false, true, 0, ""},
        {true, true, true, 2, "OLD"}, // an append of nothing leaves the file as it was
        {false, true, true, 1, "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.exists) {
            WriteBytes(dir.file("f"), "OLD");
        }
        ZT::File file = FileAt(dir, "f");
        const auto code = static_cast<ENUM_FILE_ENCODING>(c.code);
        EXPECT_TRUE(c.append ? file.AppendAllLines({}, c.mark, code) : file.WriteAllLines({}, c.mark, code));
        EXPECT_EQ(Hex(c.expected), Hex(ReadBytes(dir.file("f"))))
            << c.exists << c.append << c.mark << " code " << c.code;
    }
}

// A refusal is a false return, not an exception. Code 3 is refused with and without a mark, while
// 4 and -1 are tried here with a mark. Every code is run as append and as rewrite, on a missing
// and on an existing file.
TEST(File, CodesWithoutAnEncoderAreRefusedBeforeTheFileIsTouched)
{
    struct Case
    {
        bool mark;
        int code;
    };
    for (const Case c : {Case{false, 3}, Case{true, 3}, Case{true, 4}, Case{true, -1}}) {
        for (bool append : {true, false}) {
            for (bool exists : {true, false}) {
                TempDir dir;
                if (exists) {
                    WriteBytes(dir.file("f"), "OLD");
                }
                ZT::File file = FileAt(dir, "f");
                const auto code = static_cast<ENUM_FILE_ENCODING>(c.code);
                EXPECT_FALSE(append ? file.AppendAllLines(kTwoLines, c.mark, code)
                                    : file.WriteAllLines(kTwoLines, c.mark, code))
                    << "code " << c.code << " mark " << c.mark << " append " << append;
                // The code has to be checked before the file is opened: opening first would create
                // the missing file, or empty the existing one in a rewrite.
                EXPECT_EQ(exists, PathExists(dir.file("f")));
                if (exists) {
                    EXPECT_EQ("OLD", ReadBytes(dir.file("f"))) << "code " << c.code << " append " << append;
                }
            }
        }
    }
}

// A file that cannot be opened raises SystemException instead of returning false, so callers have
// two kinds of failure to handle. The parent folder "missing" does not exist, which gives 2
// (ENOENT), and it is not created on the way. Size also opens the file and so throws as well.
TEST(File, OpenFailuresAreTheStreamsException)
{
    TempDir dir;
    ZT::File file = FileAt(dir, "missing/f");
    for (bool append : {true, false}) {
        EXPECT_EQ(2, ErrorNumberOf([&] {
                      append ? file.AppendAllLines(kTwoLines, true, FILE_ENCODING_UTF8)
                             : file.WriteAllLines(kTwoLines, true, FILE_ENCODING_UTF8);
                  }))
            << append;
    }
    EXPECT_THROW(file.Size(), ZT::SystemException);
}

TEST(File, AppendWhileAnotherWriterHoldsTheFileFailsWith13)
{
    TempDir dir;
    WriteBytes(dir.file("f"), "OLD");
    // Read-append counts as writing, so this stream shuts out the open made inside WriteAllLines,
    // and it must stay alive until that call has failed. The number is 13 (EACCES), and "OLD"
    // survives because a refused rewrite does not empty the file.
    ZT::FileStream held(ZT::FilePath((dir.wpath() + L"/f").c_str()), FILE_ACCESS_READ_APPEND);
    ZT::File file = FileAt(dir, "f");
    EXPECT_EQ(13, ErrorNumberOf([&] { file.WriteAllLines(kTwoLines, false, FILE_ENCODING_UTF8); }));
    EXPECT_EQ("OLD", ReadBytes(dir.file("f")));
}

TEST(File, SizeOfAMissingFileCreatesItEmpty)
{
    TempDir dir;
    ZT::File file = FileAt(dir, "f");
    // Exists must be asked before Size, since Size creates the missing file and would change the
    // answer.
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(0u, file.Size());
    EXPECT_TRUE(PathExists(dir.file("f")));
    EXPECT_EQ("", ReadBytes(dir.file("f")));
    // The file now exists, so the next append writes no mark.
    EXPECT_TRUE(file.AppendAllLines({L"x"}, true, FILE_ENCODING_UTF16LE));
    EXPECT_EQ(Utf16(L"x\r\n"), ReadBytes(dir.file("f")));
    // Three characters of two bytes each and no mark; a mark would have made it 8.
    EXPECT_EQ(6u, file.Size());
}

// Exists means a file that is not a folder, so false does not prove that the name is free.
TEST(File, ExistsIsFalseForAFolder)
{
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0700));
    WriteBytes(dir.file("f"), "x");
    EXPECT_FALSE(FileAt(dir, "folder").Exists());
    EXPECT_FALSE(FileAt(dir, "missing").Exists());
    EXPECT_TRUE(FileAt(dir, "f").Exists());
}

// The argument is a bare name, which replaces the last part of the current path. After success the
// object holds the new path, so later calls on it reach "x.1".
TEST(File, RenameStaysInTheFolderAndFollowsTheFile)
{
    TempDir dir;
    WriteBytes(dir.file("Log.out"), "content");
    ZT::File file = FileAt(dir, "Log.out");
    file.Rename(L"x.1");
    EXPECT_EQ(dir.wpath() + L"/x.1", file.GetFilePath().GetFullPath());
    EXPECT_FALSE(PathExists(dir.file("Log.out")));
    EXPECT_EQ("content", ReadBytes(dir.file("x.1")));
}

// A failed rename or delete throws and must leave both the disk and the object's path as they
// were. Renaming onto an existing file gives 183, the Win32 ERROR_ALREADY_EXISTS, whereas a plain
// POSIX rename would silently replace the target and lose "B".
TEST(File, RenameAndDeleteFailures)
{
    // The messages are compared whole, so a change to the wording in File has to be repeated here.
    const wchar_t kMove[] = L"File::Rename(const ZString &)#MoveFile fails.";
    const wchar_t kDelete[] = L"File::Delete()#DeleteFile fails.";
    struct Case
    {
        const char* what;
        bool sourceExists;
        bool targetExists;
        bool rename; // else delete
        int number;
    };
    const Case cases[] = {
        {"rename onto an existing file", true, true, true, 183},
        {"rename of a missing file", false, false, true, 2},
        {"delete of a missing file", false, false, false, 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.sourceExists) {
            WriteBytes(dir.file("a"), "A");
        }
        if (c.targetExists) {
            WriteBytes(dir.file("b"), "B");
        }
        ZT::File file = FileAt(dir, "a");
        const ThrownError e =
            ErrorOf<ZT::SystemException>([&] { c.rename ? file.Rename(L"b") : file.Delete(); });
        EXPECT_EQ(c.rename ? kMove : kDelete, e.message) << c.what;
        EXPECT_EQ(c.number, e.number) << c.what;
        // The object keeps its path; neither file changed.
        EXPECT_EQ(dir.wpath() + L"/a", file.GetFilePath().GetFullPath()) << c.what;
        if (c.sourceExists) {
            EXPECT_EQ("A", ReadBytes(dir.file("a"))) << c.what;
        }
        if (c.targetExists) {
            EXPECT_EQ("B", ReadBytes(dir.file("b"))) << c.what;
        }
    }
}

TEST(File, DeleteRemovesTheFile)
{
    TempDir dir;
    WriteBytes(dir.file("f"), "x");
    ZT::File file = FileAt(dir, "f");
    file.Delete();
    EXPECT_FALSE(PathExists(dir.file("f")));
    // The object remains usable after Delete: it keeps its path, and Exists looks at the disk
    // again.
    EXPECT_FALSE(file.Exists());
}

// SetFilePath turns the backslash into '/' and needs no file at the new place. The write that
// follows creates "b", not the "a" the object was built with.
TEST(File, SetFilePathPointsTheObjectElsewhere)
{
    TempDir dir;
    ZT::File file = FileAt(dir, "a");
    file.SetFilePath(dir.wpath() + L"\\b");
    EXPECT_EQ(dir.wpath() + L"/b", file.GetFilePath().GetFullPath());
    EXPECT_TRUE(file.WriteAllLines({L"x"}, false, FILE_ENCODING_UTF8));
    EXPECT_EQ("x\r\n", ReadBytes(dir.file("b")));
}

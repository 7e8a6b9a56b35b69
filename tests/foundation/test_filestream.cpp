// ZT::FileStream and getline_ex: modes, sharing, positions, line counts, line reads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/exception.h"
#include "foundation/filestream.h"
#include "platform/textconv.h"
#include "support/thrown.h"
#include "temp_dir.h"

using testing_support::ErrorOf;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::ThrownError;
using testing_support::WriteBytes;

namespace {

ZT::FilePath PathOf(const std::string& path)
{
    return ZT::FilePath(platform::Utf8ToWide(path.data(), path.size()).c_str());
}

// The cast lets the tests pass numbers such as 7 and -1, for which the stream must also have an
// answer.
ENUM_FILE_ACCESS Access(int value)
{
    return static_cast<ENUM_FILE_ACCESS>(value);
}

// The number the open of path in access fails with, or 0 when it opens.
int OpenResult(const std::string& path, int access)
{
    // The stream is closed before the function returns, so a successful open leaves no hold on the
    // file. Its effects on disk remain, though: modes 1 and 2 create or empty the file, and mode 3
    // creates it.
    try {
        ZT::FileStream stream(PathOf(path), Access(access));
        return 0;
    } catch (ZT::SystemException& e) {
        return e.GetErrNum();
    }
}

// The text is taken by value because Write asks for a non-const pointer; a caller can then pass a
// literal.
void WriteText(ZT::FileStream& stream, std::string text)
{
    stream.Write(&text[0], text.size());
}

// Reads until a call returns 0, since a shorter read is not yet a sign of the end. Just the n
// bytes received are appended, so zero bytes and a part-filled last buffer come through correctly.
std::string ReadAll(ZT::FileStream& stream)
{
    std::string out;
    char buffer[256];
    std::size_t n;
    while ((n = stream.Read(buffer, sizeof buffer)) > 0) {
        out.append(buffer, n);
    }
    return out;
}

} // namespace

// Mode 0 needs an existing file, 1 and 2 create or empty it, and 3 creates it or keeps its
// content. The values 7 and -1 act as mode 0, so an unknown mode cannot destroy a file. The
// contents are read after OpenResult has closed the stream.
TEST(FileStream, OpenModes)
{
    struct Case
    {
        int access;
        bool existsBefore;
        int number; // of the open, 0 when it opens
        bool existsAfter;
        const char* contentAfter;
    };
    const Case cases[] = {
        {0, false, 2, false, ""},  {0, true, 0, true, "old"},  {1, false, 0, true, ""},
        {1, true, 0, true, ""},    {2, false, 0, true, ""},    {2, true, 0, true, ""},
        {3, false, 0, true, ""},   {3, true, 0, true, "old"},  {7, false, 2, false, ""},
        {7, true, 0, true, "old"}, {-1, true, 0, true, "old"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("f");
        if (c.existsBefore) {
            WriteBytes(file, "old");
        }
        EXPECT_EQ(c.number, OpenResult(file, c.access))
            << "access " << c.access << ", exists " << c.existsBefore;
        EXPECT_EQ(c.existsAfter, PathExists(file)) << "access " << c.access;
        if (c.existsAfter) {
            EXPECT_EQ(c.contentAfter, ReadBytes(file))
                << "access " << c.access << ", exists " << c.existsBefore;
        }
    }
}

// The message carries the full path as FilePath resolved it. The missing parent folder gives 2
// (ENOENT) and is not created, even though mode 1 creates files.
TEST(FileStream, OpenFailureNamesTheAbsolutePath)
{
    TempDir dir;
    const ThrownError e = ErrorOf<ZT::SystemException>(
        [&] { ZT::FileStream stream(PathOf(dir.file("missing/f")), Access(1)); });
    EXPECT_EQ(L"FileStream::FileStream(const FilePath, const ENUM_FILE_ACCESS)#_wfopen_s " + dir.wpath() +
                  L"/missing/f fails.",
              e.message);
    EXPECT_EQ(2, e.number);
    EXPECT_FALSE(PathExists(dir.file("missing")));
}

// On Linux a plain open of a folder succeeds for reading and fails with EISDIR (21) for writing.
// The stream gives 13 (EACCES) in all four modes instead.
TEST(FileStream, FolderCannotBeOpened)
{
    TempDir dir;
    for (int access : {0, 1, 2, 3}) {
        EXPECT_EQ(13, OpenResult(dir.path(), access)) << access;
    }
}

TEST(FileStream, ReadModesOnlyReadAndWriteModesOnlyWrite)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "abc");
    {
        // The reader lives in its own block because it must be closed before the writer opens;
        // while it is held, the open for writing would be refused with 13.
        ZT::FileStream reader(PathOf(file), Access(7));
        EXPECT_EQ("abc", ReadAll(reader));
        std::string text = "x";
        const ThrownError e = ErrorOf<ZT::SystemException>([&] { reader.Write(&text[0], 1); });
        EXPECT_EQ(L"FileStream::Write(void *, zint)#fwrite fails.", e.message);
        EXPECT_EQ(-1, e.number);
    }
    // The content has to be checked at this point, as opening the writer below empties the file.
    EXPECT_EQ("abc", ReadBytes(file));
    ZT::FileStream writer(PathOf(file), Access(1));
    char buffer[4];
    const ThrownError e = ErrorOf<ZT::SystemException>([&] { writer.Read(buffer, sizeof buffer); });
    EXPECT_EQ(L"FileStream::Read(void *, zint)#fread fails.", e.message);
    EXPECT_EQ(-1, e.number);
}

TEST(FileStream, NullBuffersAreBadArguments)
{
    TempDir dir;
    // Mode 2 allows both reading and writing, so the errors below come from the arguments and not
    // from the mode.
    ZT::FileStream stream(PathOf(dir.file("f")), Access(2));
    EXPECT_EQ(L"FileStream::Read(void *, std::size_t)#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { stream.Read(nullptr, 1); }).message);
    EXPECT_EQ(L"FileStream::Write(void *, zint)#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { stream.Write(nullptr, 1); }).message);
    EXPECT_EQ(L"FileStream::ReadLine(void*, std::size_t#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { stream.ReadLine(nullptr, 8); }).message);
    char buffer[1];
    EXPECT_THROW(stream.ReadLine(buffer, 0), ZT::Error); // no room even for the terminator
}

TEST(FileStream, ReadWriteRoundTripAndReadsAtTheEnd)
{
    TempDir dir;
    ZT::FileStream stream(PathOf(dir.file("f")), Access(2));
    WriteText(stream, "hello");
    // Moves back to the start and, as C streams require between writing and reading, repositions
    // before the direction changes. Without it the first read would not find "hello".
    stream.Seek(0);
    char buffer[16] = {};
    EXPECT_EQ(3u, stream.Read(buffer, 3));
    EXPECT_EQ("hel", std::string(buffer, 3));
    EXPECT_EQ(2u, stream.Read(buffer, sizeof buffer)); // fewer at the end
    EXPECT_EQ(0u, stream.Read(buffer, sizeof buffer));
}

TEST(FileStream, SizeKeepsThePosition)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "0123456789");
    ZT::FileStream stream(PathOf(file), Access(0));
    char buffer[4];
    stream.Read(buffer, 4);
    EXPECT_EQ(4u, stream.Position());
    EXPECT_EQ(10u, stream.Size());
    EXPECT_EQ(4u, stream.Position());
    // Reading a byte proves that the real position was restored, not just the reported one: after
    // four bytes the next is '4'.
    EXPECT_EQ(1u, stream.Read(buffer, 1));
    EXPECT_EQ('4', buffer[0]);
}

TEST(FileStream, EmptyFileHasSizeZero)
{
    TempDir dir;
    ZT::FileStream stream(PathOf(dir.file("f")), Access(3));
    EXPECT_EQ(0u, stream.Size());
    EXPECT_EQ(0u, stream.Position());
}

// The steps run in order on one stream, each starting where the last one stopped. A target past
// the end is cut back to it without an error: skipping 3 from 7 gives 10, seeking 11 gives 10, and
// skipping 100 from 2 gives 10 again.
TEST(FileStream, SeekAndSkipStopAtTheEnd)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "0123456789");
    ZT::FileStream stream(PathOf(file), Access(0));
    struct Step
    {
        bool seek; // else skip
        std::size_t amount;
        std::size_t position;
    };
    const Step steps[] = {
        {true, 4, 4},   {false, 3, 7},  {false, 3, 10}, {true, 0, 0},
        {true, 10, 10}, {true, 11, 10}, {true, 2, 2},   {false, 100, 10},
    };
    for (const Step& s : steps) {
        if (s.seek) {
            stream.Seek(s.amount);
        } else {
            stream.Skip(s.amount);
        }
        EXPECT_EQ(s.position, stream.Position()) << (s.seek ? "seek " : "skip ") << s.amount;
    }
}

TEST(FileStream, AppendModeWritesAtTheEndWhereverThePositionIs)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "abc");
    {
        // Seek(0) moves the position but not the place of writing, so "XY" lands after "abc". The
        // block closes the stream, which writes out its buffer before the file is read back.
        ZT::FileStream stream(PathOf(file), Access(3));
        stream.Seek(0);
        WriteText(stream, "XY");
    }
    EXPECT_EQ("abcXY", ReadBytes(file));
}

// Size and Position report at most 0xFFFFFFFF, while the stream itself moves with the full 64-bit
// offset. The two must not be mixed: a capped value is no proof that the end has been reached.
TEST(FileStream, SizesAbove4GiBAreCapped)
{
    TempDir dir;
    const std::string file = dir.file("big");
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Widened before the shift, because 5 << 30 = 5368709120 does not fit in an int. ftruncate
    // then sets that length without writing any data.
    const off_t size = static_cast<off_t>(5) << 30;
    const bool sparse = ::ftruncate(fd, size) == 0;
    ::close(fd);
    if (!sparse) {
        GTEST_SKIP() << "the temporary file system cannot hold a 5 GiB sparse file";
    }
    ZT::FileStream stream(PathOf(file), Access(0));
    EXPECT_EQ(0xFFFFFFFFu, stream.Size());
    stream.Seek(0xFFFFFFFFu); // inside the file: not the end
    // The real offset is now 0x10000000F, above what Position can report but below the file's end
    // at 0x140000000, so the next read still returns a byte.
    stream.Skip(0x10);
    EXPECT_EQ(0xFFFFFFFFu, stream.Position());
    char byte = 1;
    EXPECT_EQ(1u, stream.Read(&byte, 1)); // still inside the file
    // Less than the 64-bit rest, more than its low 32 bits: the skip stays inside the file.
    stream.Seek(0x100);
    // From 0x100 the rest of the file is 0x13FFFFF00 bytes, with low 32 bits of 0x3FFFFF00. The
    // skip of 0xFFFFFFF0 lies between the two and must land at 0x1000000F0. If the rest were cut
    // to 32 bits, the skip would look too long and stop at the end, and the read would return 0.
    stream.Skip(0xFFFFFFF0u);
    EXPECT_EQ(1u, stream.Read(&byte, 1));
    stream.Seek(0);
    EXPECT_EQ(0u, stream.Position());
}

// Counts '\n' bytes, so the final "c" without one is not a line here. Counting uses up the stream:
// it ends at position 5 and a second call finds nothing. From position 2 the rest is "b\nc", which
// gives 1. A caller that wants to read the lines afterwards must seek back.
TEST(FileStream, LineCountCountsFromThePositionToTheEnd)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "a\nb\nc");
    ZT::FileStream stream(PathOf(file), Access(0));
    EXPECT_EQ(2u, stream.LineCount());
    EXPECT_EQ(0u, stream.LineCount());
    EXPECT_EQ(5u, stream.Position());
    stream.Seek(2);
    EXPECT_EQ(1u, stream.LineCount());
}

// A stream opened for writing cannot be read, yet LineCount ends quietly with 0 where Read and
// ReadLine throw. A result of 0 can therefore mean an error as well as no lines.
TEST(FileStream, LineCountStopsOnAReadError)
{
    TempDir dir;
    ZT::FileStream stream(PathOf(dir.file("f")), Access(1)); // reading fails
    EXPECT_EQ(0u, stream.LineCount());
}

TEST(FileStream, FlushMakesWrittenBytesVisible)
{
    TempDir dir;
    const std::string file = dir.file("f");
    ZT::FileStream stream(PathOf(file), Access(1));
    WriteText(stream, "abc");
    // The stream is still open, so the bytes can be seen by another reader just because of this
    // call; 0 means success.
    EXPECT_EQ(0, stream.Flush());
    EXPECT_EQ("abc", ReadBytes(file));
}

// The line end stays in the buffer and in the count, "\r\n" as well as "\n". An empty line thus
// gives 1, which keeps it distinct from the 0 at the end of the file. The last line needs no line
// end, and further calls at the end go on returning 0.
TEST(FileStream, ReadLineGivesLinesThenZero)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "one\r\ntwo\n\nlast");
    ZT::FileStream stream(PathOf(file), Access(0));
    char buffer[32];
    const char* expected[] = {"one\r\n", "two\n", "\n", "last"};
    for (const char* line : expected) {
        EXPECT_EQ(std::strlen(line), stream.ReadLine(buffer, sizeof buffer));
        EXPECT_STREQ(line, buffer);
    }
    EXPECT_EQ(0u, stream.ReadLine(buffer, sizeof buffer));
    EXPECT_EQ(0u, stream.ReadLine(buffer, sizeof buffer));
}

// With a size of 8, at most 7 bytes and the terminator are stored, so "abcdefghij\n" arrives as 7
// and then 4 bytes. A piece without '\n' means that the line continues or the file has ended. At
// the end the buffer is set to an empty string.
TEST(FileStream, ReadLineOfALongerLineComesInPiecesAndStaysInTheBuffer)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "abcdefghij\nxy");
    ZT::FileStream stream(PathOf(file), Access(0));
    // Four bytes more than ReadLine is told about; they are filled with '#' to reveal a write past
    // the size given.
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    struct Piece
    {
        std::size_t count;
        const char* text;
    };
    const Piece pieces[] = {{7, "abcdefg"}, {4, "hij\n"}, {2, "xy"}, {0, ""}};
    for (const Piece& p : pieces) {
        EXPECT_EQ(p.count, stream.ReadLine(buffer, 8));
        EXPECT_STREQ(p.text, buffer);
        // Nothing beyond the 8 bytes it was given.
        EXPECT_EQ(std::string(4, '#'), std::string(buffer + 8, 4));
    }
}

// With a size of 1 the result is 0 although the file is not at its end, so a reading loop that
// stops on 0 needs a buffer of at least 2 bytes.
TEST(FileStream, ReadLineWithRoomForTheTerminatorOnly)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "ab");
    ZT::FileStream stream(PathOf(file), Access(0));
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(0u, stream.ReadLine(buffer, 1));
    EXPECT_EQ('\0', buffer[0]);
    EXPECT_EQ(2u, stream.ReadLine(buffer, sizeof buffer)); // nothing was consumed
}

// The number here is the real errno, EBADF, because the stream is open for writing alone. Read on
// such a stream reports -1 instead.
TEST(FileStream, ReadLineReportsAReadError)
{
    TempDir dir;
    ZT::FileStream stream(PathOf(dir.file("f")), Access(1));
    char buffer[8];
    const ThrownError e = ErrorOf<ZT::SystemException>([&] { stream.ReadLine(buffer, sizeof buffer); });
    EXPECT_EQ(L"FileStream::ReadLine(void*, std::size_t)#getline_ex fails.", e.message);
    EXPECT_EQ(EBADF, e.number);
}

// Readers share the file, but a writer excludes everyone, whichever of them comes first. The rule
// has to work between two streams of one process too; POSIX record locks taken with fcntl would
// not do, as they do not conflict within a process.
TEST(FileStream, OpenForWritingShutsOutEveryOtherOpener)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "keep");
    struct Case
    {
        int held;
        int second;
        int number;
    };
    const Case cases[] = {
        {0, 0, 0},  {7, 0, 0},  {0, 1, 13}, {0, 2, 13}, {0, 3, 13}, {1, 0, 13},
        {2, 0, 13}, {3, 0, 13}, {3, 3, 13}, {3, 1, 13}, {1, 1, 13},
    };
    for (const Case& c : cases) {
        // Written anew for each row, because a stream held in mode 1 or 2 has emptied the file.
        WriteBytes(file, "keep");
        ZT::FileStream held(PathOf(file), Access(c.held));
        // True when the held mode leaves the content alone, as 0, 3 and 7 do. Then "keep" must
        // still be there after the second open, so a refused mode 1 or 2 must not empty the file
        // before it has the lock.
        const bool empties = c.held != 1 && c.held != 2;
        EXPECT_EQ(c.number, OpenResult(file, c.second)) << c.held << " then " << c.second;
        if (empties) {
            // A refused open of an emptying mode left the file as it was.
            EXPECT_EQ("keep", ReadBytes(file)) << c.held << " then " << c.second;
        }
    }
    // Closed again: the file opens for writing.
    EXPECT_EQ(0, OpenResult(file, 1));
}

TEST(FileStream, OpenForWritingInAnotherProcessIsRefused)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "keep");
    // Two pipes set the order: through ready the child tells that it holds the file, and through
    // done the parent tells it to let go. Without them the parent might try its opens too early or
    // too late.
    int ready[2];
    int done[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(done));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child sends 1 once the stream is open, or 0 if the open threw, and then waits with the
    // stream held. It leaves through _exit, so it neither goes on with the remaining tests nor
    // runs the destructor of its copy of dir.
    if (pid == 0) {
        char byte = 0;
        try {
            ZT::FileStream held(PathOf(file), Access(3));
            byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(done[0], &byte, 1);
        } catch (...) {
            (void)!::write(ready[1], &byte, 1);
        }
        ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has reported, so the opens below meet a file that is already held.
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));
    ASSERT_EQ(1, byte) << "the child could not open the file";
    EXPECT_EQ(13, OpenResult(file, 0));
    EXPECT_EQ(13, OpenResult(file, 1));
    EXPECT_EQ("keep", ReadBytes(file));
    (void)!::write(done[1], &byte, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child's lock went with it.
    EXPECT_EQ(0, OpenResult(file, 1));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        ::close(fd);
    }
}

// The buffer starts at 128 and grows by a quarter, rounded down: 160, 200, 250, then 250 + 62 =
// 312. The terminator needs a place as well, so 127 characters fit in 128 while 128 characters
// need 160. The files hold no '\n'; the end of the file closes the line and its length is still
// returned.
TEST(GetlineEx, GrowsByAQuarterFrom128)
{
    struct Case
    {
        std::size_t length;
        std::size_t capacity;
    };
    const Case cases[] = {{1, 128},   {127, 128}, {128, 160}, {159, 160}, {160, 200},
                          {199, 200}, {200, 250}, {249, 250}, {250, 312}, {300, 312}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("f");
        WriteBytes(file, std::string(c.length, 'x'));
        std::FILE* stream = std::fopen(file.c_str(), "rb");
        ASSERT_TRUE(stream);
        char* line = nullptr;
        std::size_t capacity = 0;
        EXPECT_EQ(static_cast<std::int64_t>(c.length), getline_ex(&line, &capacity, stream)) << c.length;
        EXPECT_EQ(c.capacity, capacity) << c.length;
        EXPECT_EQ(std::string(c.length, 'x'), std::string(line)) << c.length;
        // The buffer was allocated by getline_ex and belongs to the caller, who releases it with
        // free.
        std::free(line);
        std::fclose(stream);
    }
}

// One buffer serves all the calls. The second line has 140 + 1 characters and a terminator, 142
// bytes, so the capacity goes from 128 to 160; the shorter third line does not shrink it.
TEST(GetlineEx, KeepsLineEndsAndReusesTheBuffer)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "ab\r\n" + std::string(140, 'y') + "\nz");
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(stream);
    char* line = nullptr;
    std::size_t capacity = 0;
    EXPECT_EQ(4, getline_ex(&line, &capacity, stream));
    EXPECT_STREQ("ab\r\n", line);
    EXPECT_EQ(141, getline_ex(&line, &capacity, stream));
    EXPECT_EQ(std::string(140, 'y') + "\n", line);
    EXPECT_EQ(160u, capacity);
    EXPECT_EQ(1, getline_ex(&line, &capacity, stream));
    EXPECT_STREQ("z", line);
    // Set to a nonzero value so that the 0 checked below must come from the call. At the end of
    // the file getline_ex returns -1 with errno 0, which tells that case apart from an error.
    errno = 5;
    EXPECT_EQ(-1, getline_ex(&line, &capacity, stream));
    EXPECT_EQ(0, errno);
    EXPECT_EQ(160u, capacity);
    std::free(line);
    std::fclose(stream);
}

TEST(GetlineEx, EndOfFileAllocatesNothing)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "");
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(stream);
    char* line = nullptr;
    // An arbitrary value that must survive: at the end of the file neither the pointer nor the
    // capacity is written, so there is nothing to free.
    std::size_t capacity = 7;
    errno = 5;
    EXPECT_EQ(-1, getline_ex(&line, &capacity, stream));
    EXPECT_EQ(0, errno);
    EXPECT_EQ(nullptr, line);
    EXPECT_EQ(7u, capacity);
    std::fclose(stream);
}

// Each row makes one of the three arguments null, and each must give -1 with errno 22 (EINVAL).
// The check comes before any allocation, so line is still null afterwards.
TEST(GetlineEx, NullArgumentsSetErrno22)
{
    TempDir dir;
    const std::string file = dir.file("f");
    WriteBytes(file, "a");
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_TRUE(stream);
    char* line = nullptr;
    std::size_t capacity = 0;
    struct Case
    {
        char** line;
        std::size_t* capacity;
        std::FILE* stream;
    };
    for (const Case& c :
         {Case{nullptr, &capacity, stream}, Case{&line, nullptr, stream}, Case{&line, &capacity, nullptr}}) {
        // Cleared in each round, or the 22 left by the row before would hide a call that does not
        // set it.
        errno = 0;
        EXPECT_EQ(-1, getline_ex(c.line, c.capacity, c.stream));
        EXPECT_EQ(22, errno);
    }
    EXPECT_EQ(nullptr, line);
    std::fclose(stream);
}

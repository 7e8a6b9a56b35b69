/*
 * Reads, writes and positions a file through a C stdio stream, and supplies a separate line reader
 * that grows its buffer. The constructor opens the stream or throws, the other methods share its
 * single position, and the destructor closes it. Size, Skip and Seek rest on Size64, which moves
 * to the end and back, so they need a file that can be positioned. Reading and writing report
 * failures by exception, while the size and position calls return 0 or settle at the end.
 */
#include "foundation/filestream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/exception.h"
#include "platform/fileopen.h"

// A non-null *line must come from malloc, with *capacity its true size, because it may be passed
// to realloc. The caller frees it.
std::int64_t getline_ex(char** line, std::size_t* capacity, std::FILE* stream)
{
    if (!line || !capacity || !stream) {
        errno = 22;
        return -1;
    }
    // The first byte is read before anything is allocated, so the end of the file leaves *line and
    // *capacity untouched.
    int c = std::fgetc(stream);
    if (c == EOF) {
        // A read error keeps its errno, so that it is not taken for the end of the file.
        if (std::ferror(stream)) {
            if (errno == 0) {
                errno = EIO;
            }
        } else {
            errno = 0;
        }
        return -1;
    }
    if (!*line) {
        *line = static_cast<char*>(std::malloc(128));
        if (!*line) {
            errno = 28;
            return -1;
        }
        *capacity = 128;
    }
    std::size_t position = 0;
    for (;;) {
        // Keeps one byte free for the terminating zero: a 128-byte buffer takes 127 characters,
        // then grows to 128 + 32 = 160.
        if (position + 1 >= *capacity) {
            std::size_t grown = *capacity + *capacity / 4;
            if (grown < 128) {
                grown = 128;
            }
            char* larger = static_cast<char*>(std::realloc(*line, grown));
            // A failed realloc leaves the old block valid, and *line and *capacity still describe
            // it.
            if (!larger) {
                errno = 28;
                return -1;
            }
            *line = larger;
            *capacity = grown;
        }
        (*line)[position++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
        c = std::fgetc(stream);
        // A last line without a line feed is still returned; the next call then reports the end.
        if (c == EOF) {
            break;
        }
    }
    (*line)[position] = '\0';
    return static_cast<std::int64_t>(position);
}

namespace ZT {

namespace {

constexpr std::int64_t kCap = 0xFFFFFFFF;

// Turns the -1 of the 64-bit helpers into 0 and cuts large values: 5368709120 becomes 4294967295.
std::size_t Capped(std::int64_t value)
{
    if (value < 0) {
        return 0;
    }
    return static_cast<std::size_t>(value > kCap ? kCap : value);
}

// Unknown values fall to reading, the mode that neither creates nor empties a file.
platform::FileOpenMode ModeOf(ENUM_FILE_ACCESS access)
{
    switch (access) {
    case FILE_ACCESS_WRITE:
        return platform::FileOpenMode::kWrite;
    case FILE_ACCESS_READ_WRITE:
        return platform::FileOpenMode::kReadWrite;
    case FILE_ACCESS_READ_APPEND:
        return platform::FileOpenMode::kReadAppend;
    default:
        return platform::FileOpenMode::kRead;
    }
}

} // namespace

FileStream::FileStream(const FilePath& path, const ENUM_FILE_ACCESS access)
    : m_pFile(nullptr), m_eAccess(access), m_path(path)
{
    const int result = platform::OpenFileStream(m_path.GetFullPath(), ModeOf(access), &m_pFile);
    if (result != 0) {
        // The destructor doesn't run when a constructor throws, so no stream may be left open
        // here.
        m_pFile = nullptr;
        throw OpenFailure(m_path, result);
    }
}

SystemException FileStream::OpenFailure(const FilePath& path, int result)
{
    return SystemException((L"FileStream::FileStream(const FilePath, const ENUM_FILE_ACCESS)#_wfopen_s " +
                            path.GetFullPath() + L" fails.")
                               .c_str(),
                           result);
}

SystemException FileStream::WriteFailure()
{
    return SystemException(L"FileStream::Write(void *, zint)#fwrite fails.", -1);
}

SystemException FileStream::CloseFailure(int result)
{
    return SystemException(L"FileStream::~FileStream()#fclose fails.", result);
}

FileStream::~FileStream()
{
    if (m_pFile) {
        // Write can leave bytes in the stream's buffer, and fclose passes them on. Flush is the
        // call that returns a result for them.
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

std::size_t FileStream::Read(void* buffer, std::size_t size)
{
    if (!buffer || !m_pFile) {
        throw Error(L"FileStream::Read(void *, std::size_t)#Invalid Parameters.");
    }
    const std::size_t count = std::fread(buffer, 1, size, m_pFile);
    // The error mark decides, not the count, because a short count is normal at the end of the
    // file.
    if (std::ferror(m_pFile)) {
        throw SystemException(L"FileStream::Read(void *, zint)#fread fails.", -1);
    }
    return count;
}

void FileStream::Write(void* buffer, zint size)
{
    if (!buffer || !m_pFile) {
        throw Error(L"FileStream::Write(void *, zint)#Invalid Parameters.");
    }
    // With an item size of 1 the result is a byte count, so a size of 0 passes as a complete
    // write.
    if (std::fwrite(buffer, 1, size, m_pFile) != size) {
        throw WriteFailure();
    }
}

std::int64_t FileStream::Position64()
{
    if (!m_pFile) {
        return -1;
    }
    return static_cast<std::int64_t>(::ftello(m_pFile));
}

std::int64_t FileStream::Size64()
{
    const std::int64_t here = Position64();
    if (here < 0) {
        return -1;
    }
    // Seeking also writes out buffered bytes, so the size includes them, and clears the
    // end-of-file mark.
    if (::fseeko(m_pFile, 0, SEEK_END) != 0) {
        return -1;
    }
    const std::int64_t end = Position64();
    // Puts the position back; Skip relies on this for its relative move.
    if (::fseeko(m_pFile, static_cast<off_t>(here), SEEK_SET) != 0) {
        return -1;
    }
    return end;
}

std::size_t FileStream::Position()
{
    return Capped(Position64());
}

std::size_t FileStream::Size()
{
    return Capped(Size64());
}

void FileStream::Skip(std::size_t count)
{
    if (!m_pFile) {
        return;
    }
    const std::int64_t here = Position64();
    const std::int64_t size = Size64();
    // At position 90 of 100, a count of 5 moves to 95, while 20 exceeds the remaining 10 and stops
    // at the end.
    if (here < 0 || size < 0 || static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>(size - here)) {
        ::fseeko(m_pFile, 0, SEEK_END);
    } else {
        ::fseeko(m_pFile, static_cast<off_t>(count), SEEK_CUR);
    }
}

void FileStream::Seek(std::size_t offset)
{
    if (!m_pFile) {
        return;
    }
    const std::int64_t size = Size64();
    // An offset equal to the size is allowed. A larger one stops at the end, so a later write
    // leaves no gap.
    if (size < 0 || static_cast<std::uint64_t>(offset) > static_cast<std::uint64_t>(size)) {
        ::fseeko(m_pFile, 0, SEEK_END);
    } else {
        ::fseeko(m_pFile, static_cast<off_t>(offset), SEEK_SET);
    }
}

std::size_t FileStream::LineCount()
{
    if (!m_pFile || std::feof(m_pFile)) {
        return 0;
    }
    std::size_t lines = 0;
    int c;
    // EOF also ends the count on a read error, which would never set the end-of-file mark.
    while ((c = std::fgetc(m_pFile)) != EOF) {
        // Text after the last line feed isn't counted: "a\nb" gives 1.
        if (c == '\n') {
            ++lines;
        }
    }
    return lines;
}

std::size_t FileStream::ReadLine(void* buffer, std::size_t size)
{
    if (!buffer || !m_pFile || size == 0) {
        throw Error(L"FileStream::ReadLine(void*, std::size_t#Invalid Parameters.");
    }
    // Bounded like fgets: the caller's buffer is never grown, nor freed.
    char* line = static_cast<char*>(buffer);
    std::size_t count = 0;
    // Leaves room for the zero: with size 8, "abcdefghij\n" comes as "abcdefg" and then "hij\n". A
    // size of 1 stores only the zero and returns 0.
    while (count + 1 < size) {
        const int c = std::fgetc(m_pFile);
        if (c == EOF) {
            // Bytes read before an error are returned first. The error mark stays set, so the next
            // call throws if it gets no byte.
            if (std::ferror(m_pFile) && count == 0) {
                const int err = errno != 0 ? errno : EIO;
                line[0] = '\0';
                throw SystemException(L"FileStream::ReadLine(void*, std::size_t)#getline_ex fails.", err);
            }
            break;
        }
        line[count++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    line[count] = '\0';
    return static_cast<std::size_t>(static_cast<std::uint32_t>(count));
}

int FileStream::Flush()
{
    if (!m_pFile) {
        return EOF;
    }
    return std::fflush(m_pFile);
}

} // namespace ZT

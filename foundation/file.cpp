#include "foundation/file.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/exception.h"
#include "foundation/filestream.h"
#include "foundation/threadcache.h"
#include "platform/fileopen.h"
#include "platform/fileops.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "platform/textconv.h"

namespace ZT {

namespace {

// Collects encoded bytes in memory, so that a whole append is one write.
class ByteCollector : public IStream
{
public:
    explicit ByteCollector(ByteBuffer* bytes) : m_pBytes(bytes) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(void* buffer, zint size) override { m_pBytes->Append(static_cast<const char*>(buffer), size); }
    std::size_t Size() override { return m_pBytes->Size(); }
    std::size_t LineCount() override { return 0; }
    std::size_t Position() override { return m_pBytes->Size(); }
    void Skip(std::size_t) override {}
    void Seek(std::size_t) override {}

private:
    ByteBuffer* m_pBytes;
};

// How often an append finds the file missing, makes it and loses that race
// again before it gives up with 2.
constexpr int kCreateRounds = 16;

// Sizes are capped at 0xFFFFFFFF, so that a log above 4 GiB is still seen as large.
std::size_t Capped(std::uint64_t size)
{
    return static_cast<std::size_t>(size > 0xFFFFFFFFull ? 0xFFFFFFFFull : size);
}

// A write that did not store every byte, or a close that reports lost data, is
// the stream's write failure: the line did not reach the file.
void WriteAndClose(int fd, const char* bytes, std::size_t count)
{
    const int written = count == 0 ? 0 : platform::WriteAll(fd, bytes, count);
    const int closed = platform::CloseFile(fd);
    if (written != 0) {
        throw FileStream::WriteFailure();
    }
    if (closed != 0) {
        throw FileStream::CloseFailure(closed);
    }
}

// The bytes of the code's mark; none for code 0.
std::string MarkOf(ENUM_FILE_ENCODING code)
{
    ByteBuffer bytes;
    ByteCollector collector(&bytes);
    BomEncoder writesTheMark(code, &collector);
    return std::string(bytes.Data(), bytes.Size());
}

} // namespace

File::File(const FilePath& path) : m_path(path), m_strLineEnd(L"\r\n") {}

File::~File() = default;

bool File::HasEncoder(bool mark, ENUM_FILE_ENCODING code)
{
    if (code == FILE_ENCODING_NONE) {
        return false;
    }
    return !mark || code == FILE_ENCODING_ANSI || code == FILE_ENCODING_UTF8 || code == FILE_ENCODING_UTF16LE;
}

bool File::EncodeLine(ENUM_FILE_ENCODING code, const ZChar* text, std::size_t count, ByteBuffer* bytes) const
{
    // Every log line and every buffer of the asynchronous writer passes here:
    // encoded once, straight into the caller's buffer, with the encoders' bytes.
    std::size_t (*encode)(const wchar_t*, std::size_t, char*) = platform::EncodeLocale;
    std::size_t most = 0;
    switch (code) {
    case FILE_ENCODING_UTF16LE:
        encode = platform::EncodeUtf16Le;
        most = platform::kUtf16LeMaxBytes;
        break;
    case FILE_ENCODING_UTF8:
        encode = platform::EncodeUtf8;
        most = platform::kUtf8MaxBytes;
        break;
    default:
        most = platform::LocaleMaxBytes();
        break;
    }
    const std::size_t room = (count + m_strLineEnd.size()) * most;
    char* out = bytes->Room(room);
    std::size_t used = encode(text, count, out);
    used += encode(m_strLineEnd.data(), m_strLineEnd.size(), out + used);
    bytes->Commit(used);
    // Every character gives at least one byte ('?' for what the charset cannot
    // represent): the encoders report each line whole.
    return true;
}

std::string File::TornTailRepair(int fd, std::uint64_t size, ENUM_FILE_ENCODING code) const
{
    if (size == 0) {
        return std::string();
    }
    // The last 4 bytes hold the line end of each code, or a file's whole mark.
    char tail[4];
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof tail));
    std::size_t got = 0;
    if (platform::ReadAt(fd, tail, want, size - want, &got) != 0 || got != want) {
        return std::string(); // unreadable: appended as before
    }
    const std::string last(tail, got);
    if (size <= sizeof tail && last == MarkOf(code)) {
        return std::string();
    }
    ByteBuffer lineEnd;
    EncodeLine(code, L"", 0, &lineEnd);
    const std::string end(lineEnd.Data(), lineEnd.Size());
    // A cut line: its last code unit is completed, then ended unless that made
    // the line end whole, so that it stays one line and the next starts whole.
    const std::size_t unit = code == FILE_ENCODING_UTF16LE ? 2 : 1;
    std::string repair(static_cast<std::size_t>(size % unit), '\0');
    const std::string completed = last + repair;
    const bool ended = completed.size() >= end.size() &&
                       completed.compare(completed.size() - end.size(), end.size(), end) == 0;
    return ended ? repair : repair + end;
}

void File::ThrowOpenFailure(int result) const
{
    throw FileStream::OpenFailure(m_path, result);
}

void File::WriteFromStart(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code)
{
    int fd = -1;
    const int opened =
        platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kCreateEmpty, &fd);
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    WriteMarkedAndClose(fd, bytes, mark, code);
}

void File::WriteMarkedAndClose(int fd, const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code)
{
    std::string marked = mark ? MarkOf(code) : std::string();
    if (marked.empty()) {
        WriteAndClose(fd, bytes.Data(), bytes.Size());
        return;
    }
    marked.append(bytes.Data(), bytes.Size());
    WriteAndClose(fd, marked.data(), marked.size());
}

bool File::CreateWith(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code)
{
    // Made whole under a name of its own, then moved into place without replacing:
    // no other writer ever sees the file without its mark, and none empties it.
    static std::atomic<unsigned> s_serial{0};
    const ZString path = m_path.GetFullPath();
    const ZString made = path + L".new-" + std::to_wstring(platform::CurrentProcessId()) + L"-" +
                         std::to_wstring(s_serial.fetch_add(1));
    int fd = -1;
    const int opened = platform::OpenForWriting(made, platform::AppendOpen::kCreateNew, &fd);
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    try {
        WriteMarkedAndClose(fd, bytes, mark, code);
    } catch (...) {
        platform::DeleteFile(made);
        throw;
    }
    if (platform::MoveFileNoReplace(made, path)) {
        return true;
    }
    const int moved = platform::GetLastError();
    platform::DeleteFile(made);
    if (moved != platform::kErrorAlreadyExists) {
        ThrowOpenFailure(moved);
    }
    return false;
}

void File::AppendBytes(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code, SizeTest* test,
                       bool endCutLine)
{
    // The first open answers whether the file exists: a missing one is created and
    // gets the mark before its first bytes.
    int fd = -1;
    // Its size is read under the lock the open took, so no other writer's line is half there.
    platform::OpenedFile file;
    const platform::AppendOpen how = test ? platform::AppendOpen::kCreate : platform::AppendOpen::kExisting;
    int opened = platform::OpenForWriting(m_path.GetFullPath(), how, &fd, &file);
    // Another writer may make it first (its mark and line stay, this line follows),
    // and a rotating one may move that away again before it is opened.
    for (int round = 0; opened == platform::kErrorNotFound && !test && round < kCreateRounds; ++round) {
        if (CreateWith(bytes, mark, code)) {
            return;
        }
        opened = platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kExisting, &fd, &file);
    }
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    const std::uint64_t size = file.size;
    const platform::FileIdentity identity = file.identity;
    if (test) {
        test->done = true;
        test->tooLarge = Capped(size) > test->limit;
        if (test->tooLarge) {
            platform::CloseFile(fd);
            return;
        }
    }
    // A file that still ends where this object's last append ended it holds that
    // whole line last: no other writer has added to it since.
    const bool endsWithOwnLine = identity.inode != 0 && identity == m_lastEnd.file && size == m_lastEnd.size;
    std::string repaired = endCutLine && !endsWithOwnLine ? TornTailRepair(fd, size, code) : std::string();
    m_lastEnd = LastEnd();
    const std::uint64_t written = repaired.size() + bytes.Size();
    if (repaired.empty()) {
        WriteAndClose(fd, bytes.Data(), bytes.Size());
    } else {
        repaired.append(bytes.Data(), bytes.Size());
        WriteAndClose(fd, repaired.data(), repaired.size());
    }
    if (endCutLine && identity.inode != 0) {
        m_lastEnd.file = identity;
        m_lastEnd.size = size + written;
    }
}

bool File::AppendLine(const ZChar* text, std::size_t count, bool mark, ENUM_FILE_ENCODING code,
                      SizeTest* test)
{
    if (!HasEncoder(mark, code)) {
        return false;
    }
    // One buffer per thread, kept: the worker of the asynchronous writer appends
    // large buffers here over and over.
    ByteBuffer own;
    ByteBuffer* kept = ThreadCache<ByteBuffer>::Get();
    ByteBuffer& bytes = kept ? *kept : own;
    bytes.Clear();
    const bool whole = EncodeLine(code, text, count, &bytes);
    AppendBytes(bytes, mark, code, test, true);
    return whole;
}

bool File::EncodeLines(ENUM_FILE_ENCODING code, const std::vector<ZString>& lines, ByteBuffer* bytes) const
{
    for (const ZString& line : lines) {
        if (!EncodeLine(code, line.data(), line.size(), bytes)) {
            return false;
        }
    }
    return true;
}

bool File::AppendAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code)
{
    // Without an encoder nothing could be written: refuse before the file is opened.
    if (!HasEncoder(mark, code)) {
        return false;
    }
    ByteBuffer bytes;
    const bool whole = EncodeLines(code, lines, &bytes);
    AppendBytes(bytes, mark, code, nullptr, false);
    return whole;
}

bool File::WriteAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code)
{
    // Refused before the file is emptied.
    if (!HasEncoder(mark, code)) {
        return false;
    }
    ByteBuffer bytes;
    const bool whole = EncodeLines(code, lines, &bytes);
    WriteFromStart(bytes, mark, code);
    return whole;
}

std::size_t File::Size()
{
    int fd = -1;
    platform::OpenedFile file;
    const int opened =
        platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kCreate, &fd, &file);
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    platform::CloseFile(fd);
    return Capped(file.size);
}

bool File::Exists() const
{
    return m_path.Exists();
}

void File::Delete()
{
    if (!platform::DeleteFile(m_path.GetFullPath())) {
        throw SystemException(L"File::Delete()#DeleteFile fails.", platform::GetLastError());
    }
}

void File::Rename(const ZString& newName)
{
    const ZString target = m_path.GetDirectory() + newName;
    if (!platform::MoveFileNoReplace(m_path.GetFullPath(), target)) {
        throw SystemException(L"File::Rename(const ZString &)#MoveFile fails.", platform::GetLastError());
    }
    m_path.SetFilePath(target);
}

FilePath File::GetFilePath() const
{
    return m_path;
}

void File::SetFilePath(const ZString& path)
{
    m_path.SetFilePath(path);
}

} // namespace ZT

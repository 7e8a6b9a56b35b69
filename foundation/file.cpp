#include "foundation/file.h"

#include <atomic>
#include <memory>
#include <string>

#include "foundation/exception.h"
#include "foundation/filestream.h"
#include "platform/fileopen.h"
#include "platform/fileops.h"
#include "platform/lasterror.h"
#include "platform/process.h"

namespace ZT {

namespace {

// The encoder of a code when no mark is written; null for code 3.
std::unique_ptr<IEncoder> PlainEncoder(ENUM_FILE_ENCODING code, IStream* stream)
{
    switch (code) {
    case FILE_ENCODING_UTF8:
        return std::make_unique<Utf8Encoder>(stream);
    case FILE_ENCODING_UTF16LE:
        return std::make_unique<Utf16Encoder>(stream);
    case FILE_ENCODING_NONE:
        return nullptr;
    default:
        return std::make_unique<MbcsEncoder>(stream);
    }
}

// Collects encoded bytes in memory, so that a whole append is one write.
class ByteCollector : public IStream
{
public:
    explicit ByteCollector(std::string* bytes) : m_pBytes(bytes) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(void* buffer, zint size) override { m_pBytes->append(static_cast<const char*>(buffer), size); }
    std::size_t Size() override { return m_pBytes->size(); }
    std::size_t LineCount() override { return 0; }
    std::size_t Position() override { return m_pBytes->size(); }
    void Skip(std::size_t) override {}
    void Seek(std::size_t) override {}

private:
    std::string* m_pBytes;
};

// Sizes are capped at 0xFFFFFFFF, so that a log above 4 GiB is still seen as large.
std::size_t Capped(std::uint64_t size)
{
    return static_cast<std::size_t>(size > 0xFFFFFFFFull ? 0xFFFFFFFFull : size);
}

// A write that did not store every byte, or a close that reports lost data, is
// the stream's write failure: the line did not reach the file.
void WriteAndClose(int fd, const std::string& bytes)
{
    const int written = bytes.empty() ? 0 : platform::WriteAll(fd, bytes.data(), bytes.size());
    const int closed = platform::CloseFile(fd);
    if (written != 0) {
        throw FileStream::WriteFailure();
    }
    if (closed != 0) {
        throw FileStream::CloseFailure(closed);
    }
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

bool File::EncodeLine(ENUM_FILE_ENCODING code, const ZChar* text, std::size_t count, std::string* bytes) const
{
    // One encoder call per line and terminator, as a stream of the line would get.
    thread_local ZString t_line;
    t_line.assign(text, count);
    t_line += m_strLineEnd;
    ByteCollector collector(bytes);
    const std::unique_ptr<IEncoder> encoder = PlainEncoder(code, &collector);
    return encoder->Write(t_line.c_str(), t_line.size()) == t_line.size();
}

void File::ThrowOpenFailure(int result) const
{
    throw FileStream::OpenFailure(m_path, result);
}

void File::WriteFromStart(const std::string& bytes, bool mark, ENUM_FILE_ENCODING code)
{
    int fd = -1;
    const int opened =
        platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kCreateEmpty, &fd);
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    WriteMarkedAndClose(fd, bytes, mark, code);
}

void File::WriteMarkedAndClose(int fd, const std::string& bytes, bool mark, ENUM_FILE_ENCODING code)
{
    std::string marked;
    if (mark) {
        ByteCollector collector(&marked);
        BomEncoder writesTheMark(code, &collector);
    }
    if (marked.empty()) {
        WriteAndClose(fd, bytes);
        return;
    }
    marked += bytes;
    WriteAndClose(fd, marked);
}

bool File::CreateWith(const std::string& bytes, bool mark, ENUM_FILE_ENCODING code)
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

void File::AppendBytes(const std::string& bytes, bool mark, ENUM_FILE_ENCODING code, SizeTest* test)
{
    // The first open answers whether the file exists: a missing one is created and
    // gets the mark before its first bytes.
    int fd = -1;
    const platform::AppendOpen how = test ? platform::AppendOpen::kCreate : platform::AppendOpen::kExisting;
    int opened = platform::OpenForWriting(m_path.GetFullPath(), how, &fd);
    if (opened == platform::kErrorNotFound && !test) {
        if (CreateWith(bytes, mark, code)) {
            return;
        }
        // Another writer made it first: its mark and line stay, this line follows.
        opened = platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kExisting, &fd);
    }
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    if (test) {
        std::uint64_t size = 0;
        if (platform::FileSizeOf(fd, &size) != 0) {
            size = 0;
        }
        test->done = true;
        test->tooLarge = Capped(size) > test->limit;
        if (test->tooLarge) {
            platform::CloseFile(fd);
            return;
        }
    }
    WriteAndClose(fd, bytes);
}

bool File::AppendLine(const ZChar* text, std::size_t count, bool mark, ENUM_FILE_ENCODING code,
                      SizeTest* test)
{
    if (!HasEncoder(mark, code)) {
        return false;
    }
    thread_local std::string t_bytes;
    t_bytes.clear();
    const bool whole = EncodeLine(code, text, count, &t_bytes);
    AppendBytes(t_bytes, mark, code, test);
    return whole;
}

bool File::EncodeLines(ENUM_FILE_ENCODING code, const std::vector<ZString>& lines, std::string* bytes) const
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
    std::string bytes;
    const bool whole = EncodeLines(code, lines, &bytes);
    AppendBytes(bytes, mark, code, nullptr);
    return whole;
}

bool File::WriteAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code)
{
    // Refused before the file is emptied.
    if (!HasEncoder(mark, code)) {
        return false;
    }
    std::string bytes;
    const bool whole = EncodeLines(code, lines, &bytes);
    WriteFromStart(bytes, mark, code);
    return whole;
}

std::size_t File::Size()
{
    int fd = -1;
    const int opened = platform::OpenForWriting(m_path.GetFullPath(), platform::AppendOpen::kCreate, &fd);
    if (opened != 0) {
        ThrowOpenFailure(opened);
    }
    std::uint64_t size = 0;
    if (platform::FileSizeOf(fd, &size) != 0) {
        size = 0;
    }
    platform::CloseFile(fd);
    return Capped(size);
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

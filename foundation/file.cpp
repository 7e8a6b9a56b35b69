#include "foundation/file.h"

#include <memory>

#include "foundation/exception.h"
#include "foundation/filestream.h"
#include "platform/fileattr.h"
#include "platform/fileops.h"
#include "platform/lasterror.h"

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

bool File::WriteLines(IEncoder* encoder, const std::vector<ZString>& lines) const
{
    for (const ZString& line : lines) {
        const ZString text = line + m_strLineEnd;
        if (encoder->Write(text.c_str(), text.size()) != text.size()) {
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
    platform::FileAttributes attributes;
    if (!platform::GetFileAttributes(m_path.GetFullPath(), &attributes) || attributes.isFolder) {
        return WriteAllLines(lines, mark, code);
    }
    FileStream stream(m_path, FILE_ACCESS_READ_APPEND);
    const std::unique_ptr<IEncoder> encoder = PlainEncoder(code, &stream);
    return WriteLines(encoder.get(), lines);
}

bool File::WriteAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code)
{
    // Refused before the file is emptied.
    if (!HasEncoder(mark, code)) {
        return false;
    }
    FileStream stream(m_path, FILE_ACCESS_WRITE);
    std::unique_ptr<IEncoder> encoder;
    if (mark) {
        encoder = std::make_unique<BomEncoder>(code, &stream);
    } else {
        encoder = PlainEncoder(code, &stream);
    }
    return WriteLines(encoder.get(), lines);
}

std::size_t File::Size()
{
    FileStream stream(m_path, FILE_ACCESS_READ_APPEND);
    return stream.Size();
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

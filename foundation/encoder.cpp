/*
 * Converts wide text to bytes with the platform's conversion functions and hands them to a
 * borrowed stream, which must outlive the encoder. A Write call makes at most one stream write.
 * BomEncoder picks its inner encoder and writes the mark during construction, so the mark precedes
 * all text; its Write then only forwards.
 */
#include "foundation/encoder.h"

#include <cerrno>
#include <string>

#include "foundation/exception.h"
#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace ZT {

namespace {

void WriteBytes(IStream* stream, std::string& bytes)
{
    // An empty result causes no stream call. The string is taken non-const because the stream's
    // Write wants a mutable pointer.
    if (!bytes.empty()) {
        stream->Write(&bytes[0], bytes.size());
    }
}

} // namespace

CharEncoder::CharEncoder(IStream* stream) : m_pStream(stream)
{
    // The derived encoders inherit this constructor, so none of them starts with a null stream.
    if (!stream) {
        throw Error(L"CharEncoder::CharEncoder(MemoryStream *)#Invalid Parameters.");
    }
}

std::size_t MbcsEncoder::Write(const ZChar* text, const std::size_t count)
{
    if (!text) {
        throw Error(L"MbcsEncoder::WriteString(const char *,std::size_t)#Invalid Parameters.");
    }
    if (count == 0) {
        // Set first, because the exception below reads its number back from the last error.
        platform::SetLastError(platform::ErrorFromErrno(EINVAL));
        throw SystemException(
            L"MbcsEncoder::WriteString(const char *,std::size_t)#WideCharToMultiByte fails.",
            platform::GetLastError());
    }
    std::string bytes = platform::WideToLocale(text, count);
    WriteBytes(m_pStream, bytes);
    // Three characters that became five bytes report 3, not 5.
    return bytes.size() < count ? bytes.size() : count;
}

std::size_t Utf16Encoder::Write(const ZChar* text, const std::size_t count)
{
    if (!text) {
        throw Error(L"Utf16Encoder::Write(ZChar*, const std::size_t)#Invalid Parameters.");
    }
    std::string bytes = platform::WideToUtf16Le(text, count);
    WriteBytes(m_pStream, bytes);
    return count;
}

std::size_t Utf8Encoder::Write(const ZChar* text, const std::size_t count)
{
    if (!text) {
        throw Error(L"Utf8Encoder::Write(ZChar*, const std::size_t)#Invalid Parameters.");
    }
    std::string bytes = platform::WideToUtf8(text, count);
    WriteBytes(m_pStream, bytes);
    return count;
}

BomEncoder::BomEncoder(ENUM_FILE_ENCODING code, IStream* stream) : m_eEncoding(code)
{
    // The mark would be written to nowhere: refuse the stream as the inner encoder would.
    if (!stream) {
        throw Error(L"CharEncoder::CharEncoder(MemoryStream *)#Invalid Parameters.");
    }
    switch (code) {
    case FILE_ENCODING_ANSI:
        m_pEncoder.reset(new MbcsEncoder(stream));
        break;
    case FILE_ENCODING_UTF8: {
        std::string mark("\xEF\xBB\xBF");
        WriteBytes(stream, mark);
        m_pEncoder.reset(new Utf8Encoder(stream));
        break;
    }
    case FILE_ENCODING_UTF16LE: {
        std::string mark("\xFF\xFE");
        WriteBytes(stream, mark);
        m_pEncoder.reset(new Utf16Encoder(stream));
        break;
    }
    // FILE_ENCODING_NONE and unknown codes leave the inner encoder null, which Write answers with
    // 0.
    default:
        break;
    }
}

BomEncoder::~BomEncoder() = default;

std::size_t BomEncoder::Write(const ZChar* text, const std::size_t count)
{
    // Tested before the encoder, so null text throws even for a code that writes nothing.
    if (!text) {
        throw Error(L"BomEncoder::Write(const ZChar *, const std::size_t)#Invalid Parameters.");
    }
    if (!m_pEncoder) {
        return 0;
    }
    return m_pEncoder->Write(text, count);
}

} // namespace ZT

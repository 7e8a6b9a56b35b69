#pragma once
// Encoders: wide text to the bytes of one encoding, written to a stream.
#include <cstddef>
#include <memory>

#include "foundation/interface.h"
#include "foundation/object.h"
#include "foundation/ztypes.h"

// The encoding code shared by the files, the log writers and the mark writer.
enum ENUM_FILE_ENCODING : int
{
    FILE_ENCODING_ANSI = 0,    // the locale's charset, no mark
    FILE_ENCODING_UTF8 = 1,    // mark EF BB BF
    FILE_ENCODING_UTF16LE = 2, // mark FF FE
    FILE_ENCODING_NONE = 3,    // no encoder
};

namespace ZT {

class IEncoder : public Interface
{
public:
    // Writes count characters of text; returns how many it reports written.
    virtual std::size_t Write(const ZChar* text, const std::size_t count) = 0;
};

// An encoder bound to a stream it uses and does not own.
class CharEncoder : public IEncoder
{
public:
    explicit CharEncoder(IStream* stream);

protected:
    IStream* m_pStream;
};

// The locale's charset, one character at a time, "?" for what it cannot represent.
class MbcsEncoder : public CharEncoder
{
public:
    using CharEncoder::CharEncoder;
    // Returns the smaller of count and the bytes written; a count of 0 throws.
    std::size_t Write(const ZChar* text, const std::size_t count) override;
};

// UTF-16 little endian, with surrogate pairs above U+FFFF. Returns count.
class Utf16Encoder : public CharEncoder
{
public:
    using CharEncoder::CharEncoder;
    std::size_t Write(const ZChar* text, const std::size_t count) override;
};

// UTF-8. Returns count.
class Utf8Encoder : public CharEncoder
{
public:
    using CharEncoder::CharEncoder;
    std::size_t Write(const ZChar* text, const std::size_t count) override;
};

// Writes the code's byte-order mark at once, then encodes through the code's encoder.
// A code without an encoder writes nothing and reports 0 characters.
class BomEncoder : public Object, public IEncoder
{
public:
    BomEncoder(ENUM_FILE_ENCODING code, IStream* stream);
    ~BomEncoder() override;

    std::size_t Write(const ZChar* text, const std::size_t count) override;

private:
    ENUM_FILE_ENCODING m_eEncoding;
    std::unique_ptr<IEncoder> m_pEncoder;
};

} // namespace ZT

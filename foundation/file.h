#pragma once
// A named text file written line by line. Each operation opens the file and
// closes it again before it returns. Writes go straight to the descriptor, one
// write per call, and every write and close result is checked: bytes that did
// not reach the file throw the stream's write failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/encoder.h"
#include "foundation/filepath.h"
#include "foundation/object.h"
#include "foundation/ztypes.h"
#include "platform/fileopen.h"

namespace ZT {

class ByteBuffer;

class File : public Object
{
public:
    explicit File(const FilePath& path);
    ~File() override;

    // Appends each line and "\r\n"; a missing file is written from the start, with
    // the mark when asked. True when every line was written whole. A code without an
    // encoder (3, or with the mark any code but 0, 1, 2) returns false and touches nothing.
    bool AppendAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code);
    // The size test that a log writer makes before a line: read on the descriptor
    // the line is appended through, the way Size() reads it (a missing file is
    // created empty, so the line then goes without a mark).
    struct SizeTest
    {
        std::uint32_t limit = 0;
        bool done = false;     // the size was read
        bool tooLarge = false; // it was above the limit: nothing was written
    };
    // One line and "\r\n", as AppendAllLines writes a vector of that one line;
    // with a size test, as described there. This is the log writers' append: a file
    // whose last line was cut (a writer killed mid-line) gets the line end first,
    // so that line stays one line and this one starts whole.
    bool AppendLine(const ZChar* text, std::size_t count, bool mark, ENUM_FILE_ENCODING code,
                    SizeTest* test = nullptr);
    // Creates or empties the file, then writes as AppendAllLines.
    bool WriteAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code);
    // Creates a missing file, empty.
    std::size_t Size();
    bool Exists() const;
    void Delete();
    // Moves the file to newName in its folder (never over an existing file) and points the object there.
    void Rename(const ZString& newName);
    FilePath GetFilePath() const;
    void SetFilePath(const ZString& path);

private:
    static bool HasEncoder(bool mark, ENUM_FILE_ENCODING code);
    // Appends the encoded bytes of the line and the terminator to bytes; false when
    // the encoder reports it short (its bytes included).
    bool EncodeLine(ENUM_FILE_ENCODING code, const ZChar* text, std::size_t count, ByteBuffer* bytes) const;
    bool EncodeLines(ENUM_FILE_ENCODING code, const std::vector<ZString>& lines, ByteBuffer* bytes) const;
    // Appends the bytes; a file this call creates gets the mark first, when asked;
    // with endCutLine, after TornTailRepair's bytes.
    void AppendBytes(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code, SizeTest* test,
                     bool endCutLine);
    // What goes before the bytes appended to an open file of this size whose last
    // line was cut (a writer killed mid-line): the line end, after a zero byte that
    // completes a cut UTF-16 unit. Empty when it ends with the line end or is empty.
    std::string TornTailRepair(int fd, std::uint64_t size, ENUM_FILE_ENCODING code) const;
    void WriteFromStart(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code);
    // Creates the missing file holding the (marked) bytes; false when another writer
    // created it first, and nothing was written.
    bool CreateWith(const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code);
    static void WriteMarkedAndClose(int fd, const ByteBuffer& bytes, bool mark, ENUM_FILE_ENCODING code);
    [[noreturn]] void ThrowOpenFailure(int result) const;

    FilePath m_path;
    ZString m_strLineEnd;
    // Where the last whole append through AppendLine ended the file, so that the
    // next need not read the file's last bytes again when nothing came since.
    struct LastEnd
    {
        platform::FileIdentity file;
        std::uint64_t size = 0;
    };
    LastEnd m_lastEnd;
};

} // namespace ZT

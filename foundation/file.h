#pragma once
// A named text file written line by line. Each operation opens the file and
// closes it again before it returns.
#include <cstddef>
#include <vector>

#include "foundation/encoder.h"
#include "foundation/filepath.h"
#include "foundation/object.h"
#include "foundation/ztypes.h"

namespace ZT {

class File : public Object
{
public:
    explicit File(const FilePath& path);
    ~File() override;

    // Appends each line and "\r\n"; a missing file is written from the start, with
    // the mark when asked. True when every line was written whole. A code without an
    // encoder (3, or with the mark any code but 0, 1, 2) returns false and touches nothing.
    bool AppendAllLines(const std::vector<ZString>& lines, bool mark, ENUM_FILE_ENCODING code);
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
    bool WriteLines(IEncoder* encoder, const std::vector<ZString>& lines) const;

    FilePath m_path;
    ZString m_strLineEnd;
};

} // namespace ZT

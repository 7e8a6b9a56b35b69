#pragma once
// The absolute path that the library's files, streams and log writers open.
// A relative path is placed in the folder of the running executable.
#include "foundation/object.h"
#include "foundation/ztypes.h"

namespace ZT {

class FilePath : public Object
{
public:
    FilePath(const ZChar* path);
    FilePath(const FilePath& other);
    FilePath& operator=(const FilePath& other);
    ~FilePath() override;

    // When the path cannot be made absolute, the object keeps the text with its separators turned.
    void SetFilePath(const ZString& path);

    // An empty path leaves the result as it was. An absolute path (leading
    // separator) and a one-character path are made full as they are; every
    // other path is first joined to the executable's folder.
    // The executable's folder is read once per process.
    static void RelativeToAbsolutePath(const ZChar* path, ZString* result);
    // What GetFileName of a FilePath made from path gives, with the same failures;
    // when the text alone decides it, without building the full path.
    static ZString FileNameOf(const ZString& path);

    ZString GetFullPath() const;
    // Up to and including the last '/'; the whole path when there is none.
    ZString GetDirectory() const;
    // After the last '/'; the whole path when there is none.
    ZString GetFileName() const;
    // True for an existing entry that is not a folder.
    bool Exists() const;

private:
    static ZString TurnSeparators(const ZChar* path);

    ZString m_strAbsolutePath;
};

} // namespace ZT

#pragma once
// A byte stream on a file, opened by path in one of four modes.
#include <cstdint>
#include <cstdio>

#include "foundation/filepath.h"
#include "foundation/interface.h"
#include "foundation/object.h"

// How a file stream opens its file; any other value opens for reading.
enum ENUM_FILE_ACCESS : int
{
    FILE_ACCESS_READ = 0,        // "rb"
    FILE_ACCESS_WRITE = 1,       // "wb": created or emptied
    FILE_ACCESS_READ_WRITE = 2,  // "wb+": created or emptied
    FILE_ACCESS_READ_APPEND = 3, // "ab+": created when missing, every write at the end
};

// Reads one line of any length, line feed included, into *line, growing it by a
// quarter (at least to 128 bytes) as needed. Returns the bytes stored, or -1:
// errno 0 at the end of the file, 22 for a null argument, 28 when out of memory.
std::int64_t getline_ex(char** line, std::size_t* capacity, std::FILE* stream);

namespace ZT {

class SystemException;

class FileStream : public Object, public IStream
{
public:
    // Throws a SystemException with the open's number (2 missing, 13 held or refused).
    FileStream(const FilePath& path, const ENUM_FILE_ACCESS access);
    ~FileStream() override;

    std::size_t Read(void* buffer, std::size_t size) override;
    void Write(void* buffer, zint size) override;
    // Sizes and positions are capped at 0xFFFFFFFF; 0 on any failure.
    std::size_t Size() override;
    // Line feeds from the current position to the end, where it leaves the position.
    std::size_t LineCount() override;
    std::size_t Position() override;
    void Skip(std::size_t count) override;
    void Seek(std::size_t offset) override;

    // Reads like fgets: at most size - 1 bytes, up to and including a line feed,
    // then a terminating zero. The rest of a longer line comes with the next call.
    // 0 at the end of the file.
    virtual std::size_t ReadLine(void* buffer, std::size_t size);
    virtual int Flush();

    // The failures of opening and writing, shared with the writers that go to the
    // descriptor directly (File), so that every opener reports them alike.
    static SystemException OpenFailure(const FilePath& path, int result);
    static SystemException WriteFailure();
    static SystemException CloseFailure(int result);

private:
    // Uncapped; -1 when the platform refuses.
    std::int64_t Position64();
    std::int64_t Size64();

    std::FILE* m_pFile;
    ENUM_FILE_ACCESS m_eAccess;
    FilePath m_path;
};

} // namespace ZT

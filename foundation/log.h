#pragma once
// The synchronous log-file writer: one line per call into "<base>.out" or
// "<base>.err", kept below a size limit by deletion or rotation.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/object.h"

namespace ZT {

class File;

class Log : public Object
{
public:
    Log();
    ~Log() override;

    static Log* GetInstance();

    static bool WriteOutLog(const wchar_t* message);
    static bool WriteErrLog(const wchar_t* message);
    // WriteOutLog of the length characters of message (NULs included) without the
    // time prefix, whatever the time-stamp switch says. For callers whose text
    // already carries its own prefixes (the asynchronous worker).
    static bool WriteOutLogNoStamp(const wchar_t* message, std::size_t length);
    // File::AppendLine of the length characters of text on a file of the caller's
    // (the asynchronous writer's target), under the writers' lock, so that a
    // fork never copies its descriptor in the middle of a line. Failures throw.
    static bool AppendToFile(File* file, const wchar_t* text, std::size_t length, bool mark, int code);

    static void RenameStageFiles(const File* file);

    static void SetLogName(std::wstring name);
    static void SetEncoding(int code);
    static void SetWriteBom(bool mark);
    static void SetMaxSize(std::uint32_t bytes);
    static void SetStageCount(std::uint32_t count);
    static void SetTimeStamp(bool on);
    static bool GetTimeStamp();

private:
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // One line into the output file or, with errorFile, the error file.
    static bool WriteLine(bool errorFile, const wchar_t* message, std::size_t length, bool stamp);

    std::unique_ptr<File> m_pOutFile;
    std::unique_ptr<File> m_pErrFile;
    std::wstring m_strBaseName;

    static std::atomic<int> s_encoding;
    static std::atomic<bool> s_writeBom;
    static std::atomic<bool> s_timeStamp;
    static std::atomic<std::uint32_t> s_maxSize;
    static std::atomic<std::uint32_t> s_stageCount;
    static int s_outCounter;
    static int s_errCounter;
    static Log* s_instance;
};

} // namespace ZT

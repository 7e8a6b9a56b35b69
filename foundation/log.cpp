#include "foundation/log.h"

#include <cwchar>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <mutex>
#include <new>

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/filepath.h"
#include "foundation/linebuffer.h"
#include "foundation/logtime.h"
#include "foundation/ztime.h"
#include "platform/console.h"
#include "platform/lasterror.h"
#include "platform/process.h"

namespace ZT {

std::atomic<int> Log::s_encoding{2};
std::atomic<bool> Log::s_writeBom{true};
std::atomic<bool> Log::s_timeStamp{true};
std::atomic<std::uint32_t> Log::s_maxSize{10000000};
std::atomic<std::uint32_t> Log::s_stageCount{0};
// Starting at 20 makes the first line of each file measure it, so a log left too large by an
// earlier run is rotated straight away.
int Log::s_outCounter = 20;
int Log::s_errCounter = 20;
Log* Log::s_instance = nullptr;

namespace {

// Several threads may write at once: each line is written whole, and the
// singleton, the counters and the rotation change only under this lock.
std::recursive_mutex& WriterLock()
{
    // Recursive because WriteLine holds it while calling GetInstance and, through RotateReporting,
    // RenameStageFiles, which both lock again. As a local static it is constructed on first use,
    // whichever thread comes first.
    static std::recursive_mutex lock;
    return lock;
}

// A fork copies the lock as another thread may hold it, and a line's open
// descriptor with its file lock: the forking thread takes the lock first.
void TakeWriterLockForFork()
{
    WriterLock().lock();
}
void ReleaseWriterLockInParent()
{
    WriterLock().unlock();
}
void ReleaseWriterLockInChild()
{
    // A recursive mutex's owner is a thread id that the child does not have:
    // it is made anew, free (nothing else runs in the child yet).
    new (&WriterLock()) std::recursive_mutex();
}

// Registered before the lock is first taken, never under it: a fork that runs
// the handlers holds the registration's own lock while it waits for this one.
void RegisterForkHandlersOnce()
{
    static const bool registered = platform::RegisterForkHandlers(
        &TakeWriterLockForFork, &ReleaseWriterLockInParent, &ReleaseWriterLockInChild);
    static_cast<void>(registered);
}

// Holds the writer lock for a scope.
class WriterGuard
{
public:
    WriterGuard()
    {
        RegisterForkHandlersOnce();
        WriterLock().lock();
    }
    ~WriterGuard() { WriterLock().unlock(); }
    WriterGuard(const WriterGuard&) = delete;
    WriterGuard& operator=(const WriterGuard&) = delete;
};

void PrintOut(const std::wstring& text)
{
    platform::WriteStdOut(text + L"\n");
}
void PrintErr(const std::wstring& text)
{
    platform::WriteStdErr(text + L"\n");
}

std::wstring FailureText(const wchar_t* head, const SystemException& e)
{
    return std::wstring(head) + e.GetErrMsg() + L". ErrNum:" + std::to_wstring(e.GetErrNum());
}

// A log that cannot be deleted is reported, and the line is still written:
// dropping it would lose the very line that found the file too large.
void RotateReporting(const File* file, const wchar_t* head)
{
    try {
        // Failed moves between stages are printed inside the call; a failed delete at stage count
        // 0 is thrown and ends up here.
        Log::RenameStageFiles(file);
    } catch (SystemException& e) {
        PrintErr(FailureText(head, e));
    }
}

// Several processes may rotate one log: a copy that is already gone, or a name
// that another process has already moved its copy to, means that rotation was
// done there. That is no failure.
bool RotatedElsewhere(const SystemException& e)
{
    return e.GetErrNum() == platform::kErrorNotFound || e.GetErrNum() == platform::kErrorAlreadyExists;
}

} // namespace

Log::Log()
    : m_pOutFile(new File(FilePath(L"./Log.out"))), m_pErrFile(new File(FilePath(L"./Log.err"))),
      m_strBaseName(L"./Log")
{
}

Log::~Log() = default;

Log* Log::GetInstance()
{
    WriterGuard guard;
    if (!s_instance) {
        try {
            s_instance = new Log();
        } catch (SystemException& e) {
            PrintOut(std::wstring(L"GetInstance() fails. ErrMsg:") + e.GetErrMsg() + L"ErrNum:" +
                     std::to_wstring(e.GetErrNum()));
        } catch (Error& e) {
            PrintOut(std::wstring(L"GetInstance() fails. ErrMsg:") + e.GetErrMsg());
        }
    }
    return s_instance;
}

bool Log::WriteOutLog(const wchar_t* message)
{
    // wcslen must not be given null; the 0 is never used, since WriteLine rejects a null message
    // first.
    return WriteLine(false, message, message ? std::wcslen(message) : 0, GetTimeStamp());
}

bool Log::WriteOutLogNoStamp(const wchar_t* message, std::size_t length)
{
    return WriteLine(false, message, length, false);
}

bool Log::WriteErrLog(const wchar_t* message)
{
    return WriteLine(true, message, message ? std::wcslen(message) : 0, GetTimeStamp());
}

bool Log::WriteLine(bool errorFile, const wchar_t* message, std::size_t length, bool stamp)
{
    if (!message) {
        PrintErr(errorFile ? L"ZT::Log::WriteErrLog(const wchar_t*)Invalid Parameters."
                           : L"Invalid Parameters.");
        return false;
    }
    const wchar_t* failure = errorFile ? L"ZT::Log::WriteErrLog(const wchar_t*) fails. ErrMsg:"
                                       : L"Log::WriteOutLog(const wchar_t*) fails. ErrMsg:";
    WriterGuard guard;
    Log* log = GetInstance();
    if (!log) {
        PrintErr(L"GetInstance fails.");
        return false;
    }
    File* file = errorFile ? log->m_pErrFile.get() : log->m_pOutFile.get();
    int& counter = errorFile ? s_errCounter : s_outCounter;
    try {
        // The line is built once into a buffer reused under the lock. It is never
        // destroyed: static destructors and exit handlers log too.
        static LineBuffer& s_line = *new LineBuffer();
        const wchar_t* text = message;
        if (stamp) {
            s_line.Clear();
            if (errorFile) {
                const Time now = Time::Now();
                const std::wstring prefix = fmt::format(L"[{}-{}-{} {}:{}:{}] ", now.year, now.month, now.day,
                                                        now.hour, now.minute, now.second);
                s_line.Append(prefix.data(), prefix.size());
            } else {
                const std::size_t used = LogTime::FormatLinePrefix(s_line.Room(LogTime::kPrefixRoom));
                s_line.Commit(used);
                s_line.Push(L' ');
            }
            s_line.Append(message, length);
            text = s_line.Data();
            length = s_line.Size();
        }
        const bool mark = s_writeBom.load();
        const ENUM_FILE_ENCODING code = static_cast<ENUM_FILE_ENCODING>(s_encoding.load());
        // The size is read on the 1st, 21st, 41st ... call only, on the descriptor
        // that then takes the line.
        if (counter >= 20) {
            File::SizeTest test;
            test.limit = s_maxSize.load();
            bool result = false;
            try {
                result = file->AppendLine(text, length, mark, code, &test);
            } catch (SystemException&) {
                if (test.done) {
                    counter = 1;
                }
                throw;
            }
            counter = 1;
            if (!test.tooLarge) {
                return result;
            }
            RotateReporting(file, failure);
        } else {
            ++counter;
        }
        return file->AppendLine(text, length, mark, code);
    } catch (SystemException& e) {
        PrintErr(FailureText(failure, e));
        return false;
    }
}

void Log::RenameStageFiles(const File* file)
{
    if (!file) {
        throw Error(L"Log::RenameStageFiles(const File *)#Inavlid Parameters.");
    }
    WriterGuard guard;
    const ZString path = file->GetFilePath().GetFullPath();
    const ZString name = file->GetFilePath().GetFileName();
    const std::uint32_t stages = s_stageCount.load();
    for (std::uint32_t n = stages; n >= 1; --n) {
        try {
            if (n == stages) {
                File last(FilePath((path + L"." + std::to_wstring(n)).c_str()));
                if (last.Exists()) {
                    last.Delete();
                }
            }
            const ZString source = n == 1 ? path : path + L"." + std::to_wstring(n - 1);
            File from(FilePath(source.c_str()));
            if (from.Exists()) {
                from.Rename(name + L"." + std::to_wstring(n));
            }
        } catch (SystemException& e) {
            if (!RotatedElsewhere(e)) {
                PrintOut(FailureText(L"Log::RenameStageFiles(const File *) fails. ErrMsg:", e));
            }
        }
    }
    if (stages == 0) {
        try {
            File(FilePath(path.c_str())).Delete();
        } catch (SystemException& e) {
            if (e.GetErrNum() != platform::kErrorNotFound) {
                throw;
            }
        }
    }
}

void Log::SetLogName(std::wstring name)
{
    WriterGuard guard;
    Log* log = GetInstance();
    if (!log) {
        PrintErr(L"GetInstance fails.");
        return;
    }
    log->m_strBaseName = name;
    log->m_pOutFile->SetFilePath(name + L".out");
    log->m_pErrFile->SetFilePath(name + L".err");
}

void Log::SetEncoding(int code)
{
    s_encoding.store(code);
}
void Log::SetWriteBom(bool mark)
{
    s_writeBom.store(mark);
}
void Log::SetMaxSize(std::uint32_t bytes)
{
    // Read only when a file is measured, so up to 19 more lines may be written before a new limit
    // counts.
    s_maxSize.store(bytes);
}
void Log::SetStageCount(std::uint32_t count)
{
    // Rotation touches numbers up to this count only, so lowering it leaves the higher-numbered
    // copies on disk.
    s_stageCount.store(count);
}
void Log::SetTimeStamp(bool on)
{
    s_timeStamp.store(on);
}
bool Log::GetTimeStamp()
{
    return s_timeStamp.load();
}

} // namespace ZT

#pragma once
// The buffered log writer: any thread appends finished lines to a large
// in-memory buffer; one worker thread writes whole buffers to the log (or to a
// target file), so a logging thread never waits for the disk.
// Threads: Append, Flush and GetInstance from any thread. The current buffer
// belongs to the holder of the combining role (see appendslots.h); the spare,
// the kept buffers, the queue and its counters are under m_lock, which the holder
// of the role takes only while buffers change hands (the role is taken before the
// lock, never after it). The worker alone encodes and writes, and it alone stores
// m_nWritten.
#include <atomic>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/appendslots.h"
#include "foundation/mutex.h"
#include "foundation/object.h"
#include "foundation/semaphore.h"
#include "foundation/thread.h"

namespace ZT {

class File;

class LogAsync : public Object
{
public:
    LogAsync();
    ~LogAsync() override;

    // The singleton, made on first use; null when making it failed.
    static LogAsync* GetInstance();
    // Must not run while other threads log.
    static void ReleaseInstance();

    // A complete line, its "\r\n" included.
    static void Append(const wchar_t* line);
    // The same line in pieces, as the log record has them: its prefix, its text
    // and, when lineEnd is set, "\r\n". Only the copy into the buffer is locked;
    // while another thread holds the lock, the line is kept in the caller's slot
    // and the caller goes on (see appendslots.h).
    static void Append(const wchar_t* prefix, std::size_t prefixLength, const wchar_t* text,
                       std::size_t length, bool lineEnd);
    // Queues the current buffer at once and wakes the worker.
    static void Flush();

    static std::uint32_t ThreadProc(void* instance);

    // Buffers made from now on reserve this many characters.
    static void SetBufferSize(std::uint32_t size);
    // Not owned; it must outlive the worker's use of it.
    static void SetTargetFile(File* file);
    static File* GetTargetFile();
    // 0: the worker waits until woken; n: it also queues the current buffer every n seconds.
    static void SetFlushInterval(int seconds);

private:
    LogAsync(const LogAsync&) = delete;
    LogAsync& operator=(const LogAsync&) = delete;

    // For the holder of the combining role, which it gives up: appends the lines
    // kept before, its own line, then the lines kept meanwhile.
    void Combine(const AppendSlots::Line& own);
    // For the holder of the role: the kept lines (round after round when asked);
    // true when a buffer was queued.
    bool AppendKept(bool rounds);
    // Takes the role and the lock, appends the kept lines and queues the current
    // buffer, then wakes the worker unless it is the caller; returns the count of
    // buffers queued so far.
    std::uint64_t QueueEverything(bool worker);
    // For the holder of the role: one line; true when it queued the current buffer first.
    bool AppendLine(const AppendSlots::Line& line);
    void WakeWorkerIf(bool queued);
    // An empty buffer with the buffer size reserved.
    static std::unique_ptr<std::wstring> NewBuffer();
    // Under the lock: the current buffer goes to the queue, the spare takes its place.
    void QueueCurrent();
    void WaitForWork();
    // Writes every queued buffer, then notes how many have been written.
    void Drain();
    // One buffer, or one line written at once, to the target file or the log;
    // failures are printed.
    static void WriteOut(const wchar_t* text, std::size_t length);
    // A line written on the logging thread: after the exit flush, and in a forked
    // child, whose parent's worker did not come along.
    static void WriteDirectly(const AppendSlots::Line& line);
    void ReserveSpare();
    // A written buffer becomes the spare, emptied with its storage kept, or is
    // kept for later, unless enough are kept or a long line grew it far past the
    // buffer size.
    void Recycle(std::wstring* drained);
    // Under the lock: a kept buffer, else a new one.
    std::unique_ptr<std::wstring> KeptOrNewBuffer();
    // At process exit: what is still in memory is queued and the worker is given a
    // bounded time to write it.
    static void WriteRemainingAtExit();
    // Around a fork: the forking thread takes the combining role, the guard and
    // the buffers' lock, so that the child gets them free and the buffers whole;
    // the child also resets the combining state, whose combiner may be a thread
    // it does not have.
    static void PrepareFork();
    static void ReleaseAfterFork(); // in the parent, and in the child after the reset
    static void ResumeChildAfterFork();

    Thread m_worker;
    Mutex m_lock;
    Semaphore m_wakeUp;
    Semaphore m_written; // released after a drain while the exit flush waits
    std::atomic<bool> m_bExitWaiting;
    std::atomic<bool> m_bWriteDirectly;       // set by the exit flush, and in a forked child
    std::unique_ptr<std::wstring> m_pCurrent; // the holder of the role's
    std::unique_ptr<std::wstring> m_pSpare;
    std::vector<std::unique_ptr<std::wstring>> m_kept; // written buffers, emptied, for reuse
    std::deque<boost::shared_ptr<std::wstring>> m_queue;
    std::atomic<bool> m_bRunning;

    std::uint64_t m_nQueued;               // buffers queued so far (under the lock)
    std::uint64_t m_nTaken;                // buffers taken by the worker (under the lock)
    std::atomic<std::uint64_t> m_nWritten; // buffers the worker has finished with
    std::uint32_t m_nOwnerPid;             // a forked child inherits no worker

    static std::atomic<std::uint32_t> s_nBufferSize;
    static std::atomic<File*> s_pTargetFile;
    static std::atomic<int> s_nFlushInterval;
    static const int s_nTargetEncoding;
    static const bool s_bTargetMark;
    static std::atomic<LogAsync*> s_pInstance;
};

} // namespace ZT

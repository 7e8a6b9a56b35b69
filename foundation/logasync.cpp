#include "foundation/logasync.h"

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <new>
#include <vector>

#include "foundation/encoder.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/linebuffer.h"
#include "foundation/log.h"
#include "platform/console.h"
#include "platform/process.h"

namespace ZT {

std::atomic<std::uint32_t> LogAsync::s_nBufferSize{400000};
std::atomic<File*> LogAsync::s_pTargetFile{nullptr};
std::atomic<int> LogAsync::s_nFlushInterval{0};
const int LogAsync::s_nTargetEncoding = FILE_ENCODING_UTF16LE;
const bool LogAsync::s_bTargetMark = true;
std::atomic<LogAsync*> LogAsync::s_pInstance{nullptr};

namespace {

// Written buffers kept for reuse beside the spare, so that a worker that falls a
// few buffers behind (on a busy machine) does not make the loggers allocate and
// fault in fresh ones: at most this many times the buffer size stays allocated.
constexpr std::size_t kKeptBuffers = 4;

// How long the exit handler gives the worker to write what is left.
constexpr auto kExitWait = std::chrono::seconds(3);

// Guards the making of the singleton. Never destroyed: a line may be logged
// from a static destructor.
Mutex& Guard()
{
    static Mutex& guard = *new Mutex();
    return guard;
}

bool g_exitHandlerInstalled = false; // under the guard

// What the forking thread took before the fork (fork handlers do not run at once).
LogAsync* g_forkLocked = nullptr;
bool g_forkGuarded = false;
bool g_forkCombining = false;

void PrintOut(const std::wstring& text)
{
    platform::WriteStdOut(text);
}
void PrintErr(const std::wstring& text)
{
    platform::WriteStdErr(text + L"\n");
}

std::wstring Number(std::int32_t value)
{
    return std::to_wstring(value);
}

} // namespace

std::unique_ptr<std::wstring> LogAsync::NewBuffer()
{
    std::unique_ptr<std::wstring> buffer(new std::wstring());
    buffer->reserve(s_nBufferSize.load());
    return buffer;
}

LogAsync::LogAsync()
    : m_bExitWaiting(false), m_bWriteDirectly(false), m_bRunning(false), m_nQueued(0), m_nTaken(0),
      m_nWritten(0), m_nOwnerPid(platform::CurrentProcessId())
{
    m_pCurrent = NewBuffer();
    m_pSpare = NewBuffer();
    m_bRunning.store(true);
    m_worker.Start(&LogAsync::ThreadProc, this);
}

LogAsync::~LogAsync()
{
    try {
        QueueEverything(false);
    } catch (...) {
    }
    m_bRunning.store(false);
    try {
        m_wakeUp.NotifyStop(1);
    } catch (SystemException& e) {
        PrintOut(std::wstring(L"ZT::LogAsync::~LogAsync#Semaphore::NotifyAll fails, errMsg:") +
                 e.GetErrMsg() + L", errNum:" + Number(e.GetErrNum()));
    }
    try {
        // A forked child has no worker to wait for.
        if (m_nOwnerPid == platform::CurrentProcessId()) {
            m_worker.Join();
        }
    } catch (...) {
    }
    m_queue.clear();
}

LogAsync* LogAsync::GetInstance()
{
    LogAsync* instance = s_pInstance.load(std::memory_order_acquire);
    if (instance) {
        return instance;
    }
    // The synchronous writer is made first, so that its own process-wide state
    // outlives the exit handler installed below, and its fork handlers (registered
    // first, so run last before a fork) take its lock after this writer's locks.
    // Registered outside the guard (a fork holds the registration's own lock
    // while its handlers wait for the guard), once the guard is made (so the
    // handlers allocate nothing).
    Log::GetInstance();
    static const bool s_forkHandlers =
        (Guard(), platform::RegisterForkHandlers(&LogAsync::PrepareFork, &LogAsync::ReleaseAfterFork,
                                                 &LogAsync::ResumeChildAfterFork));
    static_cast<void>(s_forkHandlers);
    try {
        ScopedLock lock(&Guard());
        if (!s_pInstance.load()) {
            s_pInstance.store(new LogAsync(), std::memory_order_release);
            if (!g_exitHandlerInstalled) {
                g_exitHandlerInstalled = std::atexit(&LogAsync::WriteRemainingAtExit) == 0;
            }
        }
    } catch (SystemException& e) {
        platform::WriteStdOut(std::wstring(e.GetErrMsg()) + L"errNum: " + Number(e.GetErrNum()) + L"\n");
    } catch (Error& e) {
        platform::WriteStdOut(std::wstring(e.GetErrMsg()) + L"\n");
    }
    return s_pInstance.load(std::memory_order_acquire);
}

void LogAsync::ReleaseInstance()
{
    delete s_pInstance.exchange(nullptr);
}

void LogAsync::Append(const wchar_t* line)
{
    if (!line) {
        return;
    }
    Append(nullptr, 0, line, std::wcslen(line), false);
}

void LogAsync::Append(const wchar_t* prefix, std::size_t prefixLength, const wchar_t* text,
                      std::size_t length, bool lineEnd)
{
    LogAsync* self = GetInstance();
    if (!self) {
        return;
    }
    const AppendSlots::Line line{prefix, prefixLength, text, length, lineEnd};
    if (self->m_bWriteDirectly.load(std::memory_order_relaxed)) {
        WriteDirectly(line);
        return;
    }
    try {
        if (!AppendSlots::TryToCombine()) {
            switch (AppendSlots::Keep(line)) {
            case AppendSlots::kKept:
                return; // the combiner appends it
            case AppendSlots::kCombine:
                break;
            case AppendSlots::kNotKept:
                AppendSlots::WaitToCombine();
                break;
            }
        }
    } catch (std::exception&) {
        return; // a wait failed (its lock, or no memory for it): the line is lost
    }
    self->Combine(line);
}

void LogAsync::Combine(const AppendSlots::Line& own)
{
    // What this thread kept before goes first.
    bool queued = AppendSlots::KeptByThisThread() && AppendKept(false);
    queued = AppendLine(own) || queued;
    queued = AppendKept(true) || queued;
    WakeWorkerIf(queued);
    AppendSlots::Leave();
}

bool LogAsync::AppendKept(bool rounds)
{
    struct Batch
    {
        LogAsync* self;
        bool queued;
    } batch{this, false};
    const AppendSlots::Put put = [](void* context, const AppendSlots::Line& line) {
        Batch* b = static_cast<Batch*>(context);
        b->queued = b->self->AppendLine(line) || b->queued;
    };
    if (rounds) {
        AppendSlots::ServeRounds(put, &batch);
    } else {
        AppendSlots::ServePending(put, &batch);
    }
    return batch.queued;
}

std::uint64_t LogAsync::QueueEverything(bool worker)
{
    // Kept lines belong in the buffer before it is queued, and only the holder of
    // the combining role reads them or touches the current buffer. The worker
    // never waits for the role: while another thread combines, the worker leaves
    // the buffer to it until its next time-out.
    struct Role
    {
        explicit Role(bool wait) : held(Take(wait)) {}
        ~Role()
        {
            if (held) {
                AppendSlots::Leave();
            }
        }
        static bool Take(bool wait)
        {
            if (!wait) {
                return AppendSlots::TryToCombine();
            }
            AppendSlots::WaitToCombine();
            return true;
        }
        const bool held;
    } role(!worker);
    if (!role.held) {
        return 0;
    }
    AppendKept(false);
    ScopedLock lock(&m_lock);
    QueueCurrent();
    if (!worker) {
        m_wakeUp.Notify();
    }
    return m_nQueued;
}

void LogAsync::WakeWorkerIf(bool queued)
{
    if (!queued) {
        return;
    }
    try {
        m_wakeUp.Notify();
    } catch (SystemException& e) {
        // The buffer stays queued for the worker's next wake.
        PrintErr(e.GetErrMsg());
    }
}

bool LogAsync::AppendLine(const AppendSlots::Line& line)
{
    const std::size_t total = line.prefixLength + line.length + (line.lineEnd ? 2 : 0);
    const std::uint32_t limit = s_nBufferSize.load(std::memory_order_relaxed);
    bool queued = false;
    try {
        // The lock only while the buffers change hands: the worker takes it too.
        if (!m_pCurrent || m_pCurrent->size() + total > limit) {
            ScopedLock lock(&m_lock);
            if (!m_pCurrent) {
                m_pCurrent = KeptOrNewBuffer();
            }
            if (m_pCurrent->size() + total > limit) {
                if (!m_pSpare) {
                    m_pSpare = KeptOrNewBuffer();
                }
                QueueCurrent();
                queued = true;
            }
        }
        // A line longer than a buffer makes its fresh buffer grow.
        std::wstring& buffer = *m_pCurrent;
        if (line.prefixLength > 0) {
            buffer.append(line.prefix, line.prefixLength);
        }
        buffer.append(line.text, line.length);
        if (line.lineEnd) {
            buffer.append(L"\r\n", 2);
        }
    } catch (SystemException& e) {
        // The lock failed: the line is lost.
        PrintErr(e.GetErrMsg());
    } catch (std::exception&) {
        // A line the buffer cannot take (no memory, or longer than a string may be)
        // is lost; the others still get their turn.
    }
    return queued;
}

void LogAsync::Flush()
{
    LogAsync* self = GetInstance();
    if (!self || self->m_bWriteDirectly.load(std::memory_order_relaxed)) {
        return;
    }
    try {
        self->QueueEverything(false);
    } catch (...) {
    }
}

void LogAsync::QueueCurrent()
{
    // Also an empty or missing buffer: the drain skips it.
    boost::shared_ptr<std::wstring> queued(m_pCurrent.release());
    m_pCurrent = std::move(m_pSpare);
    m_queue.push_back(queued);
    ++m_nQueued;
}

std::uint32_t LogAsync::ThreadProc(void* instance)
{
    LogAsync* self = static_cast<LogAsync*>(instance);
    if (!self) {
        return 0;
    }
    while (self->m_bRunning.load()) {
        self->WaitForWork();
        self->Drain();
        self->ReserveSpare();
    }
    self->Drain();
    return 0;
}

void LogAsync::WaitForWork()
{
    try {
        const int interval = s_nFlushInterval.load();
        if (interval <= 0) {
            m_wakeUp.Wait();
            return;
        }
        const long long milliseconds = static_cast<long long>(interval) * 1000;
        const unsigned int wait =
            milliseconds >= 0xFFFFFFFFll ? 0xFFFFFFFEu : static_cast<unsigned int>(milliseconds);
        if (!m_wakeUp.Wait(wait)) {
            QueueEverything(true);
        }
    } catch (...) {
    }
}

void LogAsync::Drain()
{
    std::uint64_t taken = 0;
    bool haveTaken = false;
    for (;;) {
        boost::shared_ptr<std::wstring> buffer;
        try {
            ScopedLock lock(&m_lock);
            if (m_queue.empty()) {
                break;
            }
            buffer = m_queue.front();
            m_queue.pop_front();
            taken = ++m_nTaken;
            haveTaken = true;
        } catch (...) {
            break;
        }
        try {
            if (buffer && !buffer->empty()) {
                WriteOut(buffer->data(), buffer->size());
            }
            if (buffer) {
                Recycle(buffer.get());
            }
        } catch (SystemException& e) {
            PrintErr(std::wstring(e.GetErrMsg()) + L"errNum: " + Number(e.GetErrNum()));
        } catch (Error& e) {
            PrintErr(e.GetErrMsg());
        } catch (std::bad_alloc&) {
            PrintErr(L"LogAsync::ThreadProc(void*)#out of memory, a buffer is lost.");
        }
    }
    if (haveTaken) {
        m_nWritten.store(taken);
        if (m_bExitWaiting.load()) {
            try {
                m_written.Notify();
            } catch (...) {
                // The exit flush then waits out its bound.
            }
        }
    }
}

void LogAsync::WriteOut(const wchar_t* text, std::size_t length)
{
    File* target = s_pTargetFile.load();
    if (target) {
        // Each text is one line of the target, repaired first when its last line was cut.
        try {
            Log::AppendToFile(target, text, length, s_bTargetMark, s_nTargetEncoding);
        } catch (SystemException& e) {
            PrintErr(std::wstring(e.GetErrMsg()) + L"errNum: " + Number(e.GetErrNum()));
        } catch (Error& e) {
            PrintErr(e.GetErrMsg());
        }
        return;
    }
    // The lines carry their own prefixes; the writer adds none and its
    // process-wide time-stamp switch is left alone.
    try {
        Log::WriteOutLogNoStamp(text, length);
    } catch (SystemException& e) {
        PrintErr(std::wstring(e.GetErrMsg()) + L", errNum:" + Number(e.GetErrNum()));
    } catch (Error& e) {
        PrintErr(e.GetErrMsg());
    }
}

void LogAsync::WriteDirectly(const AppendSlots::Line& line)
{
    try {
        LineBuffer text;
        if (line.prefixLength > 0) {
            text.Append(line.prefix, line.prefixLength);
        }
        text.Append(line.text, line.length);
        // The writers end the line: a line given whole keeps its own end once.
        std::size_t length = text.Size();
        if (!line.lineEnd && length >= 2 && text.Data()[length - 2] == L'\r' &&
            text.Data()[length - 1] == L'\n') {
            length -= 2;
        }
        WriteOut(text.Data(), length);
    } catch (std::exception&) {
        // A line that cannot be built (no memory) is lost alone.
    }
}

void LogAsync::Recycle(std::wstring* drained)
{
    if (drained->capacity() > 2 * static_cast<std::size_t>(s_nBufferSize.load())) {
        return; // freed with its queue entry
    }
    try {
        std::unique_ptr<std::wstring> spare(new std::wstring());
        spare->swap(*drained);
        spare->clear();
        ScopedLock lock(&m_lock);
        if (!m_pSpare) {
            m_pSpare = std::move(spare);
        } else if (m_kept.size() < kKeptBuffers) {
            m_kept.push_back(std::move(spare));
        }
    } catch (...) {
        // ReserveSpare or Append makes a spare.
    }
}

std::unique_ptr<std::wstring> LogAsync::KeptOrNewBuffer()
{
    if (m_kept.empty()) {
        return NewBuffer();
    }
    std::unique_ptr<std::wstring> buffer = std::move(m_kept.back());
    m_kept.pop_back();
    return buffer;
}

void LogAsync::ReserveSpare()
{
    try {
        {
            ScopedLock lock(&m_lock);
            if (m_pSpare) {
                return;
            }
        }
        // Reserved outside the lock, which is held only for the swap.
        std::unique_ptr<std::wstring> spare = NewBuffer();
        ScopedLock lock(&m_lock);
        if (!m_pSpare) {
            m_pSpare = std::move(spare);
        }
    } catch (...) {
        // Append makes a buffer itself when it finds none.
    }
}

void LogAsync::WriteRemainingAtExit()
{
    LogAsync* self = s_pInstance.load();
    if (!self || self->m_nOwnerPid != platform::CurrentProcessId()) {
        return;
    }
    // From now on a line is written by the thread that logs it: static
    // destructors and later exit handlers log too.
    self->m_bWriteDirectly.store(true);
    // The worker releases m_written after each drain from now on; a drain that
    // ended before the flag was seen has already stored its count.
    self->m_bExitWaiting.store(true);
    const auto deadline = std::chrono::steady_clock::now() + kExitWait;
    // A second round takes the lines of threads that were appending while the
    // switch was made.
    for (int round = 0; round < 2; ++round) {
        std::uint64_t queued = 0;
        try {
            queued = self->QueueEverything(false);
        } catch (...) {
            return;
        }
        while (self->m_nWritten.load() < queued) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return;
            }
            try {
                self->m_written.Wait(static_cast<unsigned int>(left.count()) + 1);
            } catch (...) {
                return;
            }
        }
    }
}

void LogAsync::PrepareFork()
{
    try {
        // The role first (the order every combiner takes them in): no line is
        // half copied into the current buffer when the child is made.
        AppendSlots::WaitToCombine();
        g_forkCombining = true;
        Guard().Lock();
        g_forkGuarded = true;
        LogAsync* self = s_pInstance.load();
        if (self) {
            self->m_lock.Lock();
            g_forkLocked = self;
        }
    } catch (...) {
        // Forked without it: the child may find it held.
    }
}

void LogAsync::ReleaseAfterFork()
{
    try {
        if (g_forkLocked) {
            g_forkLocked->m_lock.Unlock();
        }
        if (g_forkGuarded) {
            Guard().Unlock();
        }
    } catch (...) {
    }
    if (g_forkCombining) {
        AppendSlots::Leave();
    }
    g_forkLocked = nullptr;
    g_forkGuarded = false;
    g_forkCombining = false;
}

void LogAsync::ResumeChildAfterFork()
{
    AppendSlots::ResetAfterFork();
    // The parent's worker did not come along: the child writes its own lines as
    // it logs them. The lines still in memory are the parent's to write; nothing
    // is freed here (a sanitizer's allocator may still be held for the fork).
    LogAsync* self = g_forkLocked;
    if (self) {
        self->m_bWriteDirectly.store(true);
        if (self->m_pCurrent) {
            self->m_pCurrent->clear();
        }
    }
    // The forking thread is the child's only thread, with the same thread id:
    // it releases what it took, as in the parent.
    ReleaseAfterFork();
}

void LogAsync::SetBufferSize(std::uint32_t size)
{
    s_nBufferSize.store(size);
}

void LogAsync::SetTargetFile(File* file)
{
    s_pTargetFile.store(file);
}

File* LogAsync::GetTargetFile()
{
    return s_pTargetFile.load();
}

void LogAsync::SetFlushInterval(int seconds)
{
    s_nFlushInterval.store(seconds);
}

} // namespace ZT

// Threads:
// - The GUI thread calls every member function; start, finish and stop are the
//   only places that start, join or free the thread.
// - The loader thread runs threadProc: it reads and writes m_pJob's own data
//   and m_pWow64OldValue, reads the stop flag, and calls m_finished last.
// - Between start and the join in finish or stop, the GUI thread does not touch
//   m_pJob. The job holds copies of what it reads (folder, rules, font, texts,
//   root lists) and nodes and records of its own, so nothing the GUI thread
//   reads is written by the loader thread. The stop flag is the only shared
//   datum, and it is atomic.
#include "folvane_ui/folderloader.h"

#include "base_ui/utils/commonutils.h"
#include "foundation/exception.h"
#include "foundation/thread.h"
#include "platform/sysinfo.h"

CFolderLoader::CFolderLoader(std::function<void()> finished) : m_finished(std::move(finished)) {}

CFolderLoader::~CFolderLoader()
{
    stop();
}

void CFolderLoader::join()
{
    // A thread that was just started may still read as idle: always wait.
    if (m_pThread) {
        m_pThread->Join();
    }
}

std::unique_ptr<CFolderLoadJob> CFolderLoader::start(std::unique_ptr<CFolderLoadJob> job)
{
    Q_ASSERT(job != nullptr && m_pJob == nullptr);
    // A stopped loader belongs to a dialog that is closing: it starts nothing more.
    Q_ASSERT(!m_bStopRequested);
    join();
    m_pThread = std::make_unique<ZT::Thread>();
    m_pJob = std::move(job);
    bool started = false;
    try {
        started = m_pThread->Start(&CFolderLoader::threadProc, this);
    } catch (const ZT::SystemException&) {
        started = false;
    }
    if (!started) {
        return std::move(m_pJob);
    }
    return nullptr;
}

std::unique_ptr<CFolderLoadJob> CFolderLoader::finish()
{
    join();
    return std::move(m_pJob);
}

std::unique_ptr<CFolderLoadJob> CFolderLoader::stop()
{
    m_bStopRequested = true;
    join();
    m_pThread.reset();
    return std::move(m_pJob);
}

std::uint32_t CFolderLoader::threadProc(void* argument)
{
    auto* loader = static_cast<CFolderLoader*>(argument);
    Q_ASSERT(loader != nullptr && loader->m_pJob != nullptr);
    CFolderLoadJob& job = *loader->m_pJob;
    // A 32-bit process on 64-bit Windows sees the 64-bit System32 only with the
    // redirection off, and only this thread turns it off, for this folder alone.
    if (CommonUtils::is64BitSystem() && job.folderName() == QLatin1String("System32")) {
        platform::DisableFsRedirection(&loader->m_pWow64OldValue);
        job.run();
        platform::RevertFsRedirection(loader->m_pWow64OldValue);
    } else {
        job.run();
    }
    if (!loader->stopRequested() && loader->m_finished) {
        loader->m_finished();
    }
    return 0;
}

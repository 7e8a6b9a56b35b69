#pragma once
// The loader thread: runs one folder load job at a time off the GUI thread and
// hands it back by value. The model owns it; see folderloader.cpp for which
// thread may touch what.
#include <atomic>
#include <functional>
#include <memory>

#include "folvane_ui/folderloadjob.h"

namespace ZT {
class Thread;
}

class CFolderLoader
{
public:
    // finished is called on the loader thread when a job has run and no stop was requested.
    explicit CFolderLoader(std::function<void()> finished);
    ~CFolderLoader(); // requests a stop and waits for the thread
    CFolderLoader(const CFolderLoader&) = delete;
    CFolderLoader& operator=(const CFolderLoader&) = delete;

    // Waits for the thread of an earlier load, then runs the job on a new one.
    // Returns the job when no thread could be started.
    std::unique_ptr<CFolderLoadJob> start(std::unique_ptr<CFolderLoadJob> job);
    // After the report: waits for the thread and hands the job back. The thread object stays.
    std::unique_ptr<CFolderLoadJob> finish();
    // Requests a stop, waits for the thread and frees it; hands back whatever the job made.
    std::unique_ptr<CFolderLoadJob> stop();

    // This loader's own stop request; no other loader sets or clears it.
    const std::atomic<bool>* stopFlag() const { return &m_bStopRequested; }
    void requestStop() { m_bStopRequested = true; }
    bool stopRequested() const { return m_bStopRequested.load(); }
    ZT::Thread* thread() const { return m_pThread.get(); }

private:
    static std::uint32_t threadProc(void* argument);
    void join();

    std::function<void()> m_finished;
    std::unique_ptr<ZT::Thread> m_pThread;
    std::unique_ptr<CFolderLoadJob> m_pJob; // the loader thread's while it runs
    std::atomic<bool> m_bStopRequested{false};
    void* m_pWow64OldValue = nullptr; // the loader thread's
};

/*
 * Forwards to one dialog's slots and tree methods and reads or sets its fields directly, keeping
 * no state beyond the reference. A test usually acts through a slot, lets a background load end,
 * then inspects the rows. The load can be ended in two ways: waitLoaded runs the event loop so
 * that the report is handled, while joinLoader waits for the thread alone and leaves queued events
 * pending, which allows checks of the state in between.
 */
#pragma once
// Reaches into a picker dialog's tree, its loader and its marks, for tests
// and benchmarks of loading, checking and refreshing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <vector>

#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/coperbar.h"
#include "folvane_ui/ctitlebar.h"
#include "folvane_ui/treenode.h"
#include "foundation/thread.h"

// Holds the dialog by reference, so the dialog must outlive the probe.
class CFolvaneTreeProbe
{
public:
    explicit CFolvaneTreeProbe(CFolvaneWidget& dialog) : m_dialog(dialog) {}

    void initRoots() { m_dialog.initRoots(); }

    // The slots, as the row widgets and the operation bar reach them.
    void openOrClose(bool open, int row, int itemIndex = 0)
    {
        m_dialog.slt_openOrCloseDir(open, row, itemIndex);
    }
    void setItemState(bool checked, int row) { m_dialog.slt_setItemState(checked, row); }
    void showHidden(bool show) { m_dialog.slt_showHideFiles(show); }
    void selectRow(int row) { m_dialog.slt_getSinglePath(row); }
    // OK, into a result list emptied first.
    QStringList ok()
    {
        // Emptied first so that the returned copy holds this call's paths only, even when ok() is
        // called repeatedly.
        m_dialog.m_listResult.clear();
        m_dialog.slt_getCheckPath();
        return m_dialog.m_listResult;
    }
    void addFinish() { m_dialog.slt_addFinish(); }

    // Waits until a background load has been reported (or the time is up).
    bool waitLoaded(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // The loading flag decides, not the signal: each wake-up only leads to another look at it.
        // Nothing pending returns true at once, and running out of time returns false.
        while (m_dialog.m_bLoading && timer.elapsed() < ms) {
            // Sleeps until the report (or a poll) arrives instead of spinning beside the loader.
            QEventLoop loop;
            // Both the connection and the timer are tied to the local loop and vanish with it. The
            // 20 ms poll covers a report that came between the check of the flag and this connect,
            // which would otherwise leave the loop waiting.
            QObject::connect(&m_dialog, &CFolvaneWidget::sig_addFininsh, &loop, &QEventLoop::quit,
                             Qt::QueuedConnection);
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return !m_dialog.m_bLoading;
    }
    // Waits for the loader thread itself, without letting its report in.
    void joinLoader()
    {
        // Joining runs no event loop, so a report queued to this thread is handled only once
        // events are processed again, for example by waitLoaded. Without a thread this does
        // nothing.
        if (m_dialog.m_pLoadThread) {
            m_dialog.m_pLoadThread->Join();
        }
    }

    // The first listing and the refresh, called directly.
    void loadChildren(TreeNode* node)
    {
        // Taken anew before every direct load, so that the load does not run on a snapshot left by
        // an earlier one.
        m_dialog.takeLoadSnapshot();
        m_dialog.loadChildren(node);
    }
    void collapse(TreeNode* node) { m_dialog.collapseNode(node); }
    bool needAsyncLoad(TreeNode* node) { return m_dialog.needAsyncLoad(node); }
    bool countLoadedItems(TreeRecord* record)
    {
        // Reset first so that the count of an earlier call does not carry into this one.
        m_dialog.m_nLoadedCount = 0;
        return m_dialog.countLoadedItems(record);
    }
    bool isListUnchanged(TreeNode* node) { return m_dialog.isListUnchanged(node); }
    int childrenState(TreeNode* node) { return m_dialog.getChildrenState(node); }
    bool allChildrenChecked(TreeNode* node) { return m_dialog.isAllChildrenChecked(node); }
    bool noChildChecked(TreeNode* node) { return m_dialog.isNoChildChecked(node); }
    TreeNode* lastVisibleChild(TreeNode* node) { return m_dialog.getLastVisibleChild(node); }
    static TreeNode* firstVisibleChild(TreeNode* node) { return CFolvaneWidget::getFirstVisibleChild(node); }
    static bool hasChildRecordPath(const QString& path, TreeNode* node)
    {
        return CFolvaneWidget::hasChildRecordPath(path, node);
    }
    int maxRowWidth() { return m_dialog.getMaxRowWidth(); }
    void loadRootFolderAt(const QString& path) { m_dialog.loadRootFolderAt(path); }

    // Only raises the flag; it neither waits for the loader nor joins it.
    void requestStop() { m_dialog.m_bStopRequested = true; }
    bool stopRequested() const { return m_dialog.stopRequested(); }
    void setEntryCount(int count) { m_dialog.m_nEntryCount = count; }
    // Sets the bare flag, unlike showHidden, which goes through the slot.
    void setShowHiddenFlag(bool show) { m_dialog.m_bShowHidden = show; }

    TreeNode* root() const { return m_dialog.m_pRootNode.get(); }
    // The dialog's live list, not a copy: opening, closing or reloading folders can change it and
    // leave node pointers taken from it dangling.
    const std::vector<TreeNode*>& rows() const { return m_dialog.m_vecVisibleNodes; }
    int contentHeight() const { return m_dialog.m_nContentHeight; }
    // Compares whole paths as exact strings, so a trailing slash makes a difference; gives the
    // first matching row, or -1 when the path is not among the visible nodes.
    int rowOf(const QString& path) const
    {
        for (std::size_t i = 0; i < m_dialog.m_vecVisibleNodes.size(); ++i) {
            if (m_dialog.m_vecVisibleNodes[i]->strPath == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    TreeNode* rowNode(const QString& path) const
    {
        const int row = rowOf(path);
        // The negative row is caught before the cast, which would turn -1 into a huge index.
        return row < 0 ? nullptr : m_dialog.m_vecVisibleNodes[static_cast<std::size_t>(row)];
    }

    bool loading() const { return m_dialog.m_bLoading; }
    TreeNode* loadingNode() const { return m_dialog.m_pLoadingNode; }
    int loadingItemIndex() const { return m_dialog.m_nLoadingItemIndex; }
    // Borrowed from the dialog, and null while it holds no thread.
    ZT::Thread* loadThread() const { return m_dialog.m_pLoadThread.get(); }
    int entryCount() const { return m_dialog.m_nEntryCount; }
    bool showHiddenFlag() const { return m_dialog.m_bShowHidden; }
    QStringList rootPaths() const { return m_dialog.m_listRootPaths; }
    const std::vector<CFolvaneItem*>& items() const { return m_dialog.m_vecItems; }
    COperBar* operBar() const { return m_dialog.m_pOperBar; }
    CTitleBar* titleBar() const { return m_dialog.m_pTitleBar; }
    CFVTipsDialog* tipsDialog() const { return m_dialog.m_pTipsDialog; }

private:
    CFolvaneWidget& m_dialog;
};

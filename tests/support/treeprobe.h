/*
 * Drives a dialog through its own slots and reads the outcome back from its members. The probe
 * holds only a reference, so several probes on one dialog see the same tree, and the dialog must
 * outlive them. Slot calls go through the dialog; the other calls ask its model, loader or marks
 * directly. A background load can outlast the call that began it: waitLoaded() runs the event loop
 * until the model stops loading, while joinLoader() blocks and delivers nothing.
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
#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/treenode.h"
#include "foundation/thread.h"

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
        // An empty return then means this call left no paths, whatever an earlier one had stored.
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
        // With no load under way this returns at once. The time is tested only between turns, so
        // the wait can overrun: with ms = 50, turns of 20 ms end near 20, 40 and 60.
        while (model().loading() && timer.elapsed() < ms) {
            // Sleeps until the report (or a poll) arrives instead of spinning beside the loader.
            QEventLoop loop;
            // Queued, so quit runs from this loop's own event queue whichever thread emits. The
            // connection ends with the loop object, so turns do not pile up connections.
            QObject::connect(&m_dialog, &CFolvaneWidget::sig_addFininsh, &loop, &QEventLoop::quit,
                             Qt::QueuedConnection);
            // Bounds each turn: a report that came before the connection above would otherwise
            // leave exec() waiting, and the time limit would not be tested.
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Asks the model, not the timer, so a load that ends during the last turn still counts.
        return !model().loading();
    }
    // Waits for the loader thread itself, without letting its report in.
    void joinLoader()
    {
        // Null means there is no thread to wait for. After the join, loading() can still be true
        // until the event loop runs.
        if (ZT::Thread* thread = model().loader().thread()) {
            thread->Join();
        }
    }

    // The first listing and the refresh, called directly.
    void loadChildren(TreeNode* node)
    {
        // Calling the model directly bypasses the dialog, so the row font is handed over here,
        // before the load.
        model().setFont(CFolvaneItem::rowFont());
        model().loadChildren(node);
    }
    void collapse(TreeNode* node) { model().collapseNode(node); }
    bool needAsyncLoad(TreeNode* node) { return model().needAsyncLoad(node); }
    bool countLoadedItems(TreeRecord* record)
    {
        // Starts the count from zero, so repeated calls do not add up.
        model().resetLoadedCount();
        return model().countLoadedItems(record);
    }
    bool isListUnchanged(TreeNode* node)
    {
        return CFolderLoadJob::isListUnchanged(node, model().rules().nShowFiles);
    }
    int childrenState(TreeNode* node) { return model().marks().getChildrenState(node); }
    bool allChildrenChecked(TreeNode* node) { return model().marks().isAllChildrenChecked(node); }
    bool noChildChecked(TreeNode* node) { return model().marks().isNoChildChecked(node); }
    TreeNode* lastVisibleChild(TreeNode* node) { return model().getLastVisibleChild(node); }
    static TreeNode* firstVisibleChild(TreeNode* node)
    {
        return CFolderTreeModel::getFirstVisibleChild(node);
    }
    static bool hasChildRecordPath(const QString& path, TreeNode* node)
    {
        return CFolderTreeModel::hasChildRecordPath(path, node);
    }
    int maxRowWidth() { return model().getMaxRowWidth(); }
    void loadRootFolderAt(const QString& path) { model().loadRootFolderAt(path); }

    void requestStop() { model().requestStop(); }
    bool stopRequested() const { return model().stopRequested(); }
    void setEntryCount(int count) { model().setEntryCount(count); }
    void setShowHiddenFlag(bool show) { model().setShowHiddenFlag(show); }

    // Const covers the reference, not the dialog behind it, so a const probe still gives a
    // changeable model.
    CFolderTreeModel& model() const { return *m_dialog.m_pModel; }
    TreeNode* root() const { return model().root(); }
    const std::vector<TreeNode*>& rows() const { return model().rows(); }
    int contentHeight() const { return m_dialog.m_nContentHeight; }
    // Finds the first visible row whose path matches exactly, case included; a node that is not
    // among the rows gives -1.
    int rowOf(const QString& path) const
    {
        for (std::size_t i = 0; i < rows().size(); ++i) {
            if (rows()[i]->strPath == path) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    TreeNode* rowNode(const QString& path) const
    {
        const int row = rowOf(path);
        // The sign is tested before the cast, since -1 would become a huge index.
        return row < 0 ? nullptr : rows()[static_cast<std::size_t>(row)];
    }

    bool loading() const { return model().loading(); }
    TreeNode* loadingNode() const { return model().loadingNode(); }
    int loadingItemIndex() const { return m_dialog.m_nLoadingItemIndex; }
    ZT::Thread* loadThread() const { return model().loader().thread(); }
    int entryCount() const { return model().entryCount(); }
    bool showHiddenFlag() const { return model().rules().bShowHidden; }
    QStringList rootPaths() const { return model().rootLists().listRootPaths; }
    const std::vector<CFolvaneItem*>& items() const { return m_dialog.m_vecItems; }
    COperBar* operBar() const { return m_dialog.m_pOperBar; }
    CTitleBar* titleBar() const { return m_dialog.m_pTitleBar; }
    CFVTipsDialog* tipsDialog() const { return m_dialog.m_pTipsDialog; }

private:
    CFolvaneWidget& m_dialog;
};

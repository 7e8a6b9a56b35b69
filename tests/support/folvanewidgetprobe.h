#pragma once
// Reaches into a picker dialog's view state, for tests and benchmarks. Rows
// made here are owned by the probe and must outlive the dialog's use of them.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/chscrollbarwidget.h"
#include "folvane_ui/coperbar.h"
#include "folvane_ui/ctitlebar.h"
#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/netdrives.h"
#include "folvane_ui/treenode.h"

class CFolvaneWidgetProbe
{
public:
    explicit CFolvaneWidgetProbe(CFolvaneWidget& dialog) : m_dialog(dialog) {}

    ~CFolvaneWidgetProbe()
    {
        // The dialog must not keep pointers to the rows that go with the probe.
        if (!m_rows.empty()) {
            model().m_vecVisibleNodes.clear();
        }
        if (model().m_pLoadingNode == &m_fakeLoading) {
            model().m_pLoadingNode = nullptr;
        }
    }

    // Replaces the visible rows with count flat rows named "row <i>"; the rows
    // listed in wide get that row width. Then lays out as after a change of rows.
    void setRows(int count, const std::vector<std::pair<int, int>>& wide = {}, bool firstLayout = true)
    {
        model().m_vecVisibleNodes.clear();
        m_rows.clear();
        for (int i = 0; i < count; ++i) {
            auto node = std::make_unique<TreeNode>();
            node->strName = QStringLiteral("row %1").arg(i);
            node->strPath = QStringLiteral("/nowhere/row-%1").arg(i);
            node->eType = NODE_FILE;
            node->nDepth = 1;
            model().m_vecVisibleNodes.push_back(node.get());
            m_rows.push_back(std::move(node));
        }
        for (const auto& w : wide) {
            m_rows[static_cast<std::size_t>(w.first)]->nRowWidth = w.second;
        }
        relayout(firstLayout);
    }

    // A visible-row list of count rows that share a few nodes, for sizes no folder
    // needs to reach: row i shows node i modulo 1000, the last row a node of its own.
    void setSyntheticRows(int count)
    {
        setRows(1000);
        std::vector<TreeNode*> shared = model().m_vecVisibleNodes;
        auto last = std::make_unique<TreeNode>();
        last->strName = QStringLiteral("the last row");
        last->strPath = QStringLiteral("/nowhere/last");
        last->eType = NODE_FILE;
        last->nDepth = 1;
        std::vector<TreeNode*>& rows = model().m_vecVisibleNodes;
        rows.clear();
        rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i + 1 < count; ++i) {
            rows.push_back(shared[static_cast<std::size_t>(i % 1000)]);
        }
        rows.push_back(last.get());
        m_rows.push_back(std::move(last));
        relayout(true);
    }

    // The first layout and a later one are the same: the thumb follows the position.
    void relayout(bool /*firstLayout*/) { m_dialog.relayoutRows(); }

    // Drops rows from the end, as a collapse would.
    void truncateRows(int count)
    {
        model().m_vecVisibleNodes.resize(static_cast<std::size_t>(count));
        relayout(false);
    }

    TreeNode* row(int i) { return m_rows[static_cast<std::size_t>(i)].get(); }
    const std::vector<TreeNode*>& visibleNodes() const { return model().rows(); }

    // Puts the view at a pixel offset (clamped) and rebinds.
    void setOffset(std::int64_t offset)
    {
        m_dialog.m_vPosition.setOffset(offset);
        m_dialog.updateItems();
    }
    // The loading state without a load: no job, so no report and nothing to splice.
    void setLoading(bool loading) { model().m_pLoadingNode = loading ? &m_fakeLoading : nullptr; }
    void updateItems() { m_dialog.updateItems(); }
    void selectRow(int row) { m_dialog.slt_getSinglePath(row); }
    void moveHBar() { m_dialog.slt_moveHBar(); }

    int percent() const { return m_dialog.m_nScrollPercent; }
    std::int64_t scrollOffset() const { return m_dialog.m_vPosition.offset(); }
    std::int64_t maxOffset() const { return m_dialog.m_vPosition.maxOffset(); }
    int firstRow() const { return m_dialog.m_nFirstRow; }
    int rowShift() const { return m_dialog.m_nRowShift; }
    int itemsInUse() const { return m_dialog.m_nItemsInUse; }
    int thumbHeight() const { return m_dialog.m_nThumbHeight; }
    int thumbTop() const { return m_dialog.m_pVThumbRect->top(); }
    QRect thumbRect() const { return *m_dialog.m_pVThumbRect; }
    int viewHeight() const { return m_dialog.m_nViewHeight; }
    int rowsVisible() const { return m_dialog.m_nRowsVisible; }
    int rowsNoShift() const { return m_dialog.m_nRowsNoShift; }
    int maxRowWidth() const { return m_dialog.m_nMaxRowWidth; }
    int hOffset() const { return m_dialog.m_nHOffset; }
    int contentHeight() const { return m_dialog.m_nContentHeight; }
    int entryCount() const { return model().entryCount(); }
    bool vScrollVisible() const { return m_dialog.m_bVScrollVisible; }
    bool hScrollVisible() const { return m_dialog.m_bHScrollVisible; }
    QString singlePath() const { return m_dialog.m_strSinglePath; }
    int multiSelect() const { return model().rules().nMultiSelect; }
    int showFiles() const { return model().rules().nShowFiles; }
    int checkMode() const { return model().rules().nCheckMode; }

    const std::vector<CFolvaneItem*>& items() const { return m_dialog.m_vecItems; }
    CHScrollbarWidget* hScrollbar() const { return m_dialog.m_pHScrollbar; }
    COperBar* operBar() const { return m_dialog.m_pOperBar; }
    CTitleBar* titleBar() const { return m_dialog.m_pTitleBar; }
    CDisplayAreaWidget* displayArea() const { return m_dialog.m_pDisplayArea; }
    CFVTipsDialog* tipsDialog() const { return m_dialog.m_pTipsDialog; }

    // Root level.
    void initRoots() { m_dialog.initRoots(); }
    bool rebuildRootLists() { return model().rebuildRootLists(); }
    TreeNode* rootNode() const { return model().root(); }
    QStringList rootPaths() const { return model().rootLists().listRootPaths; }
    QStringList rootNames() const { return model().rootLists().listRootNames; }
    QStringList netDrivePaths() const { return model().rootLists().listNetDrivePaths; }
    std::vector<NetDriveInfo> netDrives()
    {
        std::vector<NetDriveInfo> drives;
        folvane::getNetDrives(&drives);
        return drives;
    }
    bool readNetDrivesFromRegistry(std::vector<NetDriveInfo>* drives)
    {
        return folvane::readNetDrivesFromRegistry(drives);
    }
    QString driveLabel(const QString& remote) { return folvane::getDriveLabel(remote); }

    // Emptiness.
    bool isDirEmpty(const QString& path, int showFiles) { return model().isDirEmpty(path, showFiles); }
    void setShowHidden(bool show) { model().setShowHiddenFlag(show); }
    void setEntryCount(int count) { model().setEntryCount(count); }

    CFolderTreeModel& model() const { return *m_dialog.m_pModel; }

private:
    CFolvaneWidget& m_dialog;
    std::vector<std::unique_ptr<TreeNode>> m_rows;
    TreeNode m_fakeLoading;
};

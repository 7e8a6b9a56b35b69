#pragma once
// The picker: a frameless 500 x 512 dialog with a title bar, a view of tree
// rows shown through 21 reused row widgets, hand-drawn scroll bars and an
// operation bar. It owns the node and record trees of what it shows.
#include <QDialog>
#include <QFileInfo>
#include <QFileInfoList>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "folvane_ui/netdriveinfo.h"
#include "folvane_ui/rowwidthbound.h"
#include "folvane_ui/treenode.h"
#include "folvane_ui/vscrollposition.h"
#include "folvane_ui/wheelsteps.h"
#include "platform/registry.h"

namespace ZT {
class Thread;
}
class CDisplayAreaWidget;
class CFolvaneItem;
class CFVTipsDialog;
class CHScrollbarWidget;
class COperBar;
class CTitleBar;

class CFolvaneWidget;
// The dialog constructed last, and the stop flag of its folder loader.
extern std::atomic<CFolvaneWidget*> g_pCurrentWidget;
extern std::atomic<bool> g_bStopLoad;

class CFolvaneWidget : public QDialog
{
    Q_OBJECT

public:
    // The multi-select dialog, complete with its child widgets.
    CFolvaneWidget(int showFiles, int checkMode, QWidget* parent = nullptr);
    // The single-select dialog; its child widgets come with setSingleMode.
    explicit CFolvaneWidget(QWidget* parent = nullptr);
    ~CFolvaneWidget() override;

    void setSingleMode(int showFiles);
    void setTitle(QString text);
    void setSuffixFilter(QStringList suffixes);
    void initRoots();
    void setWindowMode();
    void getResultPaths(QStringList* out);
    // The host's way to end the dialog at any moment.
    void closeFromHost();
    void setLoadingState(bool disabled);

    void initLog();
    static bool is64BitSystem();

    // The settings file that the language is read from, for the host's folder.
    static QString settingsFileForHostDir(const QString& hostDir);
    // The string table of a language word.
    static QString tablePathForLanguage(const QString& language);

signals:
    void sig_addFininsh();

public slots:
    void slt_close();

private slots:
    void slt_openOrCloseDir(bool open, int row, int itemIndex);
    void slt_setItemState(bool checked, int row);
    void slt_getCheckPath();
    void slt_getSinglePath(int row);
    void slt_showHideFiles(bool show);
    void slt_moveHBar();
    void slt_addFinish();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A window manager's close follows the rule of the title bar's close button.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class CFolvaneWidgetProbe; // tests and benchmarks
    friend class CFolvaneTreeProbe;   // tests and benchmarks of loading, marks and refresh

    void construct();
    void Load_Xml();
    void initUI();
    void initSingleUI();
    void buildChildren(bool multiSelect);

    // Row binding and scrolling.
    void updateHScrollbar();
    void initVScrollbar();
    void updateVScrollbar();
    // Takes the rows and the layout into the position and derives the thumb from it.
    int syncVScrollbar();
    void updateItems();
    bool rowsOverflow() const;
    // Pixels by which the widest row overhangs the horizontal bar's view.
    int hOverhang() const;
    void wheelVertical(int angleDelta);
    void wheelHorizontal(int angleDelta);
    void bindItem(int itemIndex, int row, int y);
    void hideItem(int itemIndex);

    // Root level.
    void buildRootItems();
    bool rebuildRootLists();
    // Appends a level-1 pair below the root: node to the root's children and to the rows.
    TreeNode* appendRootEntry(const QString& name, const QString& path, ENUM_NODE_TYPE type);
    // Appends Computer's kept items, as name and path, by the root level's rules;
    // a redirected drive already in paths is not taken again.
    void enumComputerItems(QStringList* names, QStringList* paths) const;
    static QString desktopPath();
    QString desktopName() const;

    // Mapped network drives.
    bool getNetDrives(std::vector<NetDriveInfo>* drives);
    bool readNetDrivesFromRegistry(std::vector<NetDriveInfo>* drives);
    static long enumRegSubKeys(platform::RegRoot root, const QString& subKey, std::vector<QString>* names);
    QString getDriveLabel(const QString& remotePath);

    // Emptiness test and the rule for a listable entry.
    bool isDirEmpty(const QString& path, int showFiles);
    bool isListable(const QFileInfo& entry) const;

    // Folder loading and the loader thread.
    void loadChildren(TreeNode* node);
    bool needAsyncLoad(TreeNode* node);
    bool countLoadedItems(TreeRecord* record);
    static std::uint32_t LoadThreadProc(void* argument);
    void loadChildrenInThread();
    void startBackgroundLoad(TreeNode* node);
    void collapseNode(TreeNode* node);
    TreeNode* getLastVisibleChild(TreeNode* node);
    void freeNodeChildren(TreeNode* node);
    static void freeRecordChildren(TreeRecord* record);
    static TreeNode* getFirstVisibleChild(TreeNode* node);
    static bool hasChildRecordPath(QString path, TreeNode* node);
    int getMaxRowWidth();
    void loadRootFolder();
    void loadRootFolderAt(const QString& path);
    // Removes the rows of a node's shown subtree (the contiguous deeper rows below it).
    void removeSubtreeRows(TreeNode* node);
    // Inserts rows, in order, directly below a node's row.
    void insertRowsBelow(TreeNode* node, const std::vector<TreeNode*>& rows);
    bool stopRequested() const { return m_bStopRequested.load(); }
    // Takes what a load reads besides the tree, on the GUI thread, before it starts.
    void takeLoadSnapshot();
    // CFolvaneItem::calcRowWidth of a node made by a load, skipping the layout for short names.
    int rowWidthOf(const TreeNode* node) const;

    // Check states and the result.
    void setChildrenCheck(TreeNode* node, bool checked);
    void setParentsCheck(TreeNode* node, bool checked);
    bool hasCheckedChild(TreeNode* node);
    int getChildrenState(TreeNode* node);
    void updateNodeState(TreeNode* node);
    void updateParentsState(TreeNode* node);
    void updateSubtreeState(TreeNode* node);
    void collectCheckedPaths(TreeRecord* record);
    void collectCheckedDirs(TreeRecord* record);
    void collectCheckedFiles(TreeRecord* record);
    bool isAllChildrenChecked(TreeNode* node);
    bool isNoChildChecked(TreeNode* node);
    bool countsForMode(const TreeNode* child) const;

    // Refresh and hidden items.
    void refreshChildren(TreeNode* node);
    bool isListUnchanged(TreeNode* node);
    void collectVisibleNodes(TreeNode* node);
    // Rebuilds a loaded node's children; the rows of what it places go to rows, in order.
    void refreshInto(TreeNode* node, std::vector<TreeNode*>* rows);
    void refreshRootInto(TreeNode* root, std::vector<TreeNode*>* rows);
    void refreshUnchangedInto(TreeNode* node, std::vector<TreeNode*>* rows);
    void refreshChangedInto(TreeNode* node, std::vector<TreeNode*>* rows);
    // A node made from an existing record below parent.
    std::unique_ptr<TreeNode> nodeFromRecord(TreeRecord* record, TreeNode* parent);
    // Places a refreshed child's row (unless it is hidden and hidden items are not shown) and its subtree.
    void placeRefreshedChild(TreeNode* child, std::vector<TreeNode*>* rows);
    bool passesSuffixFilter(const QFileInfo& entry) const;

    std::unique_ptr<ZT::Thread> m_pLoadThread;
    TreeNode* m_pLoadingNode = nullptr;
    int m_nEntryCount = 0;
    bool m_bLoading = false;
    int m_nLoadingItemIndex = 0;
    int m_nLoadedCount = 0;
    CFVTipsDialog* m_pTipsDialog = nullptr; // Qt child, replaced and destroyed explicitly
    int m_nShowFiles = 1;
    int m_nCheckMode = 2;
    int m_nMultiSelect = 1;
    bool m_bShowHidden = false;
    bool m_bSuffixFilter = false;
    CTitleBar* m_pTitleBar = nullptr; // Qt children from here
    COperBar* m_pOperBar = nullptr;
    CDisplayAreaWidget* m_pDisplayArea = nullptr;
    CHScrollbarWidget* m_pHScrollbar = nullptr;
    std::vector<CFolvaneItem*> m_vecItems;    // children of the display area
    std::vector<TreeNode*> m_vecVisibleNodes; // owned by the tree under m_pRootNode
    QString m_strBgColor = QStringLiteral("#22305b");
    QString m_strTrackColor = QStringLiteral("#2e3c69");
    QString m_strThumbColor = QStringLiteral("#0185ff");
    std::unique_ptr<QRect> m_pVThumbRect;
    std::unique_ptr<QRect> m_pVTrackRect;
    bool m_bVThumbDragging = false;
    bool m_bVScrollVisible = false;
    bool m_bHScrollVisible = false;
    int m_nContentHeight = 0;
    int m_nPressOffset = 0;
    // The vertical position; the thumb's numbers, the percent, the first row,
    // the shift and the widgets in use are derived from it.
    CVScrollPosition m_vPosition;
    int m_nScrollPercent = 0;
    int m_nThumbHeight = 0;
    int m_nThumbY = 30;
    int m_nFirstRow = 0;
    int m_nItemsInUse = 21;
    int m_nRowShift = 0;
    int m_nMoveCount = 0;
    int m_nMaxRowWidth = 485;
    int m_nViewHeight = 440;
    int m_nRowsVisible = 21;
    int m_nRowsNoShift = 20;
    int m_nHOffset = 0;
    CWheelSteps m_wheelVertical;
    CWheelSteps m_wheelHorizontal;
    // The Computer root; its record is the root's pOwnedRecord.
    std::unique_ptr<TreeNode> m_pRootNode;
    QStringList m_listResult;
    QString m_strSinglePath;
    QStringList m_listRootPaths;
    QStringList m_listRootNames;
    QStringList m_listNetDrivePaths;
    QStringList m_listSuffixFilter;
    void* m_pWow64OldValue = nullptr;
    // This dialog's own stop request: set when the host closes it or it is destroyed;
    // no other dialog clears it. Its loader thread polls it.
    std::atomic<bool> m_bStopRequested{false};
    // The font a load measures rows with, a copy of its own taken on the GUI thread.
    QFont m_fontLoad;
    CRowWidthBound m_rowWidthBound; // of m_fontLoad
    // The Desktop's name in this dialog's own string table, taken when it was loaded,
    // so a load never reads the process-wide pool that a later dialog may reload.
    QString m_strDesktopName;
};

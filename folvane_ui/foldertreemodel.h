#pragma once
// The picker's tree: the Computer root with its nodes and records, the list
// of visible rows, the listing rules, and what expanding, collapsing, checking
// and showing hidden items do to them. Folders are listed inline or, when
// large, by a job on the loader thread that the model splices back in. No
// widgets: the dialog shows the rows and forwards its clicks here. The emptiness
// tests after "Show hidden items", and every test that does not decide within
// its budget on the GUI thread, go to the loader thread the same way. GUI thread
// only; the loader thread never sees the model (folderloader.cpp).
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "folvane_ui/checkmarks.h"
#include "folvane_ui/folderloader.h"
#include "folvane_ui/listingrules.h"
#include "folvane_ui/rootlevel.h"
#include "folvane_ui/rowmeasure.h"
#include "folvane_ui/treenode.h"

class CFolderTreeModel
{
public:
    // loadFinished is called on the loader thread when a background load has run
    // unstopped; the receiver must bring the report to the GUI thread and call finishLoad.
    explicit CFolderTreeModel(std::function<void()> loadFinished);
    ~CFolderTreeModel();
    CFolderTreeModel(const CFolderTreeModel&) = delete;
    CFolderTreeModel& operator=(const CFolderTreeModel&) = delete;

    // Listing rules.
    const ListingRules& rules() const { return m_rules; }
    void setShowFiles(int showFiles) { m_rules.nShowFiles = showFiles; }
    void setModes(int multiSelect, int checkMode);
    void setSuffixFilter(const QStringList& suffixes);
    void setShowHiddenFlag(bool show) { m_rules.bShowHidden = show; }
    // The Desktop's name in the dialog's own string table.
    void setDesktopName(const QString& name) { m_strDesktopName = name; }
    // The font rows are measured with; a copy of its own, taken on the GUI thread.
    void setFont(const QFont& font) { m_measure.setFont(font); }
    CCheckMarks marks() const { return CCheckMarks(m_rules); }

    // The tree and its rows.
    TreeNode* root() const { return m_pRootNode.get(); }
    const std::vector<TreeNode*>& rows() const { return m_vecVisibleNodes; }
    int rowCount() const { return static_cast<int>(m_vecVisibleNodes.size()); }
    TreeNode* rowNode(int row) const;
    const RootLists& rootLists() const { return m_roots; }
    // The largest row width of the visible rows, never less than the view's width.
    int getMaxRowWidth() const;

    // What a change of rows left to do.
    enum class Expansion
    {
        Empty,      // an empty folder: only its type changed, nothing to relayout
        Done,       // rows changed inline
        Background, // the loader thread lists; finishLoad follows its report
        Testing,    // rows changed inline; the loader thread finishes the emptiness
                    // tests that did not decide in time, and finishLoad applies them
        NotStarted  // no loader thread: the folder stays expanded and not loaded
    };

    // The root level: Computer, its items, the Desktop and the network drives.
    // Done, or Testing when some items' tests did not decide in time: those rows
    // have no expander until finishLoad applies their kinds.
    Expansion buildRootItems();
    bool rebuildRootLists() { return folvane::rebuildRootLists(&m_roots, m_strDesktopName); }
    // A root level built from the folder at path.
    void loadRootFolderAt(const QString& path);

    // More entries in the emptiness listing, loaded records or folder rows to test
    // than this go to the loader thread.
    static constexpr int kInlineLimit = 100;

    // Expanding and collapsing.
    Expansion openOrClose(int row, bool open);
    // The GUI thread's half of a background load: splices the job in. False when
    // no load is under way (a report that arrives after stopLoad).
    bool finishLoad();
    // Stops the loader and waits for it; a partial listing stays in the tree.
    void stopLoad();
    bool loading() const { return m_pLoadingNode != nullptr; }
    TreeNode* loadingNode() const { return m_pLoadingNode; }
    bool stopRequested() const { return m_loader.stopRequested(); }
    void requestStop() { m_loader.requestStop(); }
    const CFolderLoader& loader() const { return m_loader; }

    // A first listing or a refresh of node, inline. Its folders' tests that did not
    // decide in time are left in m_vecRetyping.
    void loadChildren(TreeNode* node);
    void collapseNode(TreeNode* node);
    bool needAsyncLoad(TreeNode* node);
    bool countLoadedItems(TreeRecord* record);
    void resetLoadedCount() { m_nLoadedCount = 0; }
    TreeNode* getLastVisibleChild(TreeNode* node) const;
    static TreeNode* getFirstVisibleChild(TreeNode* node);
    static bool hasChildRecordPath(const QString& path, const TreeNode* node);
    static void freeNodeChildren(TreeNode* node) { node->pChildren.reset(); }
    static void freeRecordChildren(TreeRecord* record);

    // The emptiness test; it also keeps the count of entries it saw.
    bool isDirEmpty(const QString& path, int showFiles);
    int entryCount() const { return m_nEntryCount; }
    void setEntryCount(int count) { m_nEntryCount = count; }

    // Check marks and the result.
    void setItemState(int row, bool checked);
    // What OK returns: the single selection, or the checked records by the check mode.
    void collectResult(const QString& singlePath, QStringList* out) const;

    // "Show hidden items": the rows again, and the marks and types that depend on
    // them. More than kInlineLimit folder rows are tested on the loader thread
    // (Background: finishLoad applies the types); else Done, or Testing when some
    // tests did not decide in time.
    Expansion showHidden(bool show);

private:
    friend class CFolvaneWidgetProbe; // tests and benchmarks of the view

    // What the kinds tested on the loader thread were asked for, and so which marks follow them.
    enum class Retyping
    {
        ShowHidden, // every folder row after "Show hidden items": the marks of the whole tree
        Listing,    // the children of a first listing, or the root level as built:
                    // no mark depends on their kinds
        Refresh     // folders of a refresh: the marks of the refreshed folders above them
    };

    std::unique_ptr<CFolderLoadJob> makeJob(TreeNode* node);
    CFolderLoadJob::Inputs loadInputs() const;
    // What the tests of m_vecRetyping's folders read, in their order.
    std::vector<QString> retypingPaths() const;
    // Tests m_vecRetyping's folders here, each within the budget: the decided ones
    // take their kinds, the others stay in m_vecRetyping as they are.
    void testRetypingHere();
    // Tests m_vecRetyping's folders on the loader thread for node: Testing, or, when
    // no thread starts, Done with the kinds tested here.
    Expansion startRetyping(TreeNode* node, Retyping why);
    // The tested kinds into m_vecRetyping's folders, then the marks that follow them;
    // target is the folder they were tested for.
    void applyTestedTypes(const std::vector<ENUM_NODE_TYPE>& types, TreeNode* target);
    // The end of "Show hidden items": the marks of the whole tree.
    void updateShownMarks();
    // A folder found empty when it was to be listed: its row loses its expander.
    static void markEmpty(TreeNode* node);
    // Puts a job's result into the tree: its rows below the node's row, then the
    // root's marks after a refresh.
    void splice(CFolderLoadJob* job);
    void setLoaded(TreeNode* node);
    TreeNode* appendRootEntry(const QString& name, const QString& path, ENUM_NODE_TYPE type);
    // Removes the rows of a node's shown subtree (the contiguous deeper rows below it).
    void removeSubtreeRows(const TreeNode* node);
    // Inserts rows, in order, directly below a node's row.
    void insertRowsBelow(const TreeNode* node, const std::vector<TreeNode*>& rows);
    void collectVisibleNodes(TreeNode* node);

    ListingRules m_rules;
    CRowMeasure m_measure;
    QString m_strDesktopName;
    // The Computer root; its record is the root's pOwnedRecord.
    std::unique_ptr<TreeNode> m_pRootNode;
    std::vector<TreeNode*> m_vecVisibleNodes; // owned by the tree under m_pRootNode
    RootLists m_roots;
    int m_nEntryCount = 0;
    int m_nLoadedCount = 0;
    TreeNode* m_pLoadingNode = nullptr;   // the folder the loader thread lists (the root: the rows it tests)
    std::vector<TreeNode*> m_vecRetyping; // the folders whose kinds the loader thread tests
    Retyping m_eRetyping = Retyping::ShowHidden;
    CFolderLoader m_loader; // last: joined before the tree goes
};

#pragma once
// One load of one folder, on data of its own: the folder's first listing, the
// refresh of a listed folder from its records, or emptiness tests of folders by
// path (the shown folders after the rule for hidden entries changed, or those
// whose tests did not decide in time on the GUI thread). A job is made on the GUI
// thread from the live folder node, runs on whichever thread it is given to,
// and is spliced back into the live tree on the GUI thread. While it runs it
// shares nothing with the live tree but its stop flag.
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "folvane_ui/listingrules.h"
#include "folvane_ui/rootlevel.h"
#include "folvane_ui/rowmeasure.h"
#include "folvane_ui/treenode.h"

class CFolderLoadJob
{
public:
    // What a load takes with it besides the folder.
    struct Inputs
    {
        ListingRules rules;
        CRowMeasure measure; // a font of its own
        QString strDesktopName;
        RootLists roots; // read and rebuilt by the refresh of Computer
        const std::atomic<bool>* pStop = nullptr;
        // Entries each emptiness test of a child folder may read (0: no bound); a
        // folder undecided within it is left to undecided().
        int nTestBudget = 0;
    };

    // Takes the folder's fields, and for a refresh its record subtree, off the
    // live node; a refresh also drops the live node's children and their rows
    // must be gone already. GUI thread.
    CFolderLoadJob(TreeNode* live, Inputs inputs);
    // Tests the kinds of these folders again; the job keeps the paths, no node.
    // The caller applies types() to the folders on the GUI thread.
    CFolderLoadJob(TreeNode* live, std::vector<QString> folderPaths, Inputs inputs);
    CFolderLoadJob(const CFolderLoadJob&) = delete;
    CFolderLoadJob& operator=(const CFolderLoadJob&) = delete;

    // The folder's own emptiness test comes first, on the thread that runs the
    // job: a folder that turns out empty is neither listed nor refreshed. path is
    // what the test reads (a root-level link's is read through the link).
    void testFirst(const QString& path) { m_strTestPath = path; }
    void setTestBudget(int budget) { m_in.nTestBudget = budget; }
    // Lists or refreshes the folder; once, on any one thread.
    void run();

    // GUI thread, after run (or instead of it): gives the live node what the load
    // made and kept. The rows below the live node's row must have been removed
    // when replacesRows() says so.
    void spliceInto(TreeNode* live, RootLists* roots);

    TreeNode* target() const { return m_pTarget; }
    const QString& folderName() const { return m_pNode->strName; }
    bool isRefresh() const { return m_bRefresh; }
    bool isRetype() const { return m_bRetype; }
    // The kinds of a retyping job, in the order of its paths; complete after an unstopped run.
    const std::vector<ENUM_NODE_TYPE>& types() const { return m_types; }
    // The live node's shown subtree is replaced by rows().
    bool replacesRows() const { return !m_bRetype && (m_bRefresh || m_pNode->pChildren != nullptr); }
    // The rows of what the load placed, in display order; valid after the splice too.
    const std::vector<TreeNode*>& rows() const { return m_rows; }
    // The test that came first found nothing listable: the folder was not touched.
    bool foundEmpty() const { return m_bFoundEmpty; }
    // The folders whose tests did not decide within the budget, in the order they
    // were made: a new folder has no expander meanwhile, a kept one its old kind.
    // They belong to the tree after the splice.
    const std::vector<TreeNode*>& undecided() const { return m_undecided; }

    // Whether a record's cached listing still names what the folder holds.
    static bool isListUnchanged(const TreeNode* node, int showFiles);

private:
    // One read of a listed folder again: whether its cached listing still names
    // what it holds, and the listing that read made (null when the folder is gone,
    // or when the raw read alone showed that nothing changed).
    struct FreshRead
    {
        bool unchanged = false;
        std::unique_ptr<folvane::FolderListing> fresh;
    };
    static FreshRead readAgain(const TreeNode* node, int showFiles);

    bool stopRequested() const { return m_in.pStop != nullptr && m_in.pStop->load(); }
    void loadChildren(TreeNode* node);
    void refreshInto(TreeNode* node, std::vector<TreeNode*>* rows);
    void refreshRootInto(TreeNode* root, std::vector<TreeNode*>* rows);
    // listing: the record's cached listing, which the folder still holds name for name.
    void refreshUnchangedInto(TreeNode* node, const folvane::FolderListing& listing,
                              std::vector<TreeNode*>* rows);
    // fresh is null when the folder is gone.
    void refreshChangedInto(TreeNode* node, std::unique_ptr<folvane::FolderListing> fresh,
                            std::vector<TreeNode*>* rows);
    std::unique_ptr<TreeNode> nodeFromRecord(TreeRecord* record, TreeNode* parent) const;
    // hidden: what the fresh listing says of the child's entry.
    void placeRefreshedChild(TreeNode* child, bool hidden, std::vector<TreeNode*>* rows);
    // The emptiness tests of folder children (at emptinessTestPath), side by side;
    // their kinds go to node and record. kept: children made from kept records,
    // which keep their kind while undecided (new ones have no expander meanwhile).
    void testFolders(const std::vector<TreeNode*>& folders, bool kept);

    TreeNode* m_pTarget; // the live node; never touched off the GUI thread
    Inputs m_in;
    bool m_bRefresh;
    bool m_bRetype = false;
    std::vector<QString> m_folderPaths; // a retyping job's
    std::vector<ENUM_NODE_TYPE> m_types;
    bool m_bListed = false; // a first listing that found its folder
    QString m_strTestPath;  // set: the folder's own test comes first
    bool m_bFoundEmpty = false;
    std::vector<TreeNode*> m_undecided;
    std::unique_ptr<TreeNode> m_pNode; // the job's own copy of the folder, without a parent
    TreeRecord m_record;               // the job's own copy of the folder's record, when it has one
    std::vector<TreeNode*> m_rows;
};

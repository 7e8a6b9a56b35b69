// The model's rows, and expanding and collapsing: the choice between listing
// inline and on the loader thread, and the one place where a load's result
// goes into the tree.
#include "folvane_ui/foldertreemodel.h"

#include <QDir>
#include <algorithm>
#include <functional>

#include "folvane_ui/folvanelisting.h"
#include "folvane_ui/pickergeometry.h"

namespace {

} // namespace

CFolderTreeModel::CFolderTreeModel(std::function<void()> loadFinished) : m_loader(std::move(loadFinished)) {}

// The loader is the last member: its destructor ends the thread before the tree it was taken from goes.
CFolderTreeModel::~CFolderTreeModel() = default;

void CFolderTreeModel::setModes(int multiSelect, int checkMode)
{
    m_rules.nMultiSelect = multiSelect;
    m_rules.nCheckMode = checkMode;
    m_measure.setModes(multiSelect, checkMode);
}

void CFolderTreeModel::setSuffixFilter(const QStringList& suffixes)
{
    m_rules.bSuffixFilter = true;
    m_rules.listSuffixFilter = suffixes;
}

TreeNode* CFolderTreeModel::rowNode(int row) const
{
    Q_ASSERT(row >= 0 && row < rowCount());
    return m_vecVisibleNodes[static_cast<std::size_t>(row)];
}

int CFolderTreeModel::getMaxRowWidth() const
{
    int widest = folvane::kRowWidth;
    for (const TreeNode* node : m_vecVisibleNodes) {
        widest = std::max(widest, node->nRowWidth);
    }
    return widest;
}

bool CFolderTreeModel::isDirEmpty(const QString& path, int showFiles)
{
    return folvane::isDirEmpty(path, showFiles, m_rules, &m_nEntryCount);
}

CFolderTreeModel::Expansion CFolderTreeModel::openOrClose(int row, bool open)
{
    // The dialog's rows are disabled while the loader thread lists.
    Q_ASSERT(!loading());
    TreeNode* node = rowNode(row);
    // Only an opening needs the test (and the entry count it leaves); one that
    // does not decide in time is finished by the load on the loader thread.
    // Computer's path is no folder: it never takes the empty shortcut.
    const folvane::Emptiness emptiness =
        open ? folvane::testEmptiness(folvane::emptinessTestPath(node), m_rules.nShowFiles, m_rules,
                                      folvane::kGuiTestBudget, &m_nEntryCount)
             : folvane::Emptiness::NotEmpty;
    const bool computer = node->nIconKind == 0;
    if (emptiness == folvane::Emptiness::Empty && !computer) {
        // Emptied or gone: a row with nothing to list, in node and record, as a refresh would type it.
        markEmpty(node);
        return Expansion::Empty;
    }
    node->bExpanded = open;
    if (node->pRecord != nullptr) {
        node->pRecord->bExpanded = open;
    }
    if (!open) {
        collapseNode(node);
        return Expansion::Done;
    }
    m_nLoadedCount = 0;
    const bool testFirst = emptiness == folvane::Emptiness::Undecided && !computer;
    if (!testFirst && !needAsyncLoad(node)) {
        const Retyping why = node->bLoaded ? Retyping::Refresh : Retyping::Listing;
        loadChildren(node);
        setLoaded(node);
        return m_vecRetyping.empty() ? Expansion::Done : startRetyping(node, why);
    }
    m_pLoadingNode = node;
    std::unique_ptr<CFolderLoadJob> job = makeJob(node);
    if (testFirst) {
        job->testFirst(folvane::emptinessTestPath(node));
    }
    std::unique_ptr<CFolderLoadJob> unstarted = m_loader.start(std::move(job));
    if (unstarted) {
        // Nothing was listed: what the job took goes back as it was.
        unstarted->spliceInto(node, &m_roots);
        m_pLoadingNode = nullptr;
        return Expansion::NotStarted;
    }
    return Expansion::Background;
}

bool CFolderTreeModel::finishLoad()
{
    // A report that arrives after the host ended the load is stale.
    if (!loading()) {
        return false;
    }
    std::unique_ptr<CFolderLoadJob> job = m_loader.finish();
    Q_ASSERT(job != nullptr && job->target() == m_pLoadingNode);
    TreeNode* node = m_pLoadingNode;
    m_pLoadingNode = nullptr;
    if (job->isRetype()) {
        applyTestedTypes(job->types(), node);
        return true;
    }
    splice(job.get());
    if (job->foundEmpty()) {
        // Nothing to list after all: the row is what the inline test would have made it.
        node->bExpanded = false;
        if (node->pRecord != nullptr) {
            node->pRecord->bExpanded = false;
        }
        markEmpty(node);
        return true;
    }
    setLoaded(node);
    return true;
}

void CFolderTreeModel::markEmpty(TreeNode* node)
{
    node->eType = NODE_EMPTY_DIR;
    if (node->pRecord != nullptr) {
        node->pRecord->eType = NODE_EMPTY_DIR;
    }
}

std::vector<QString> CFolderTreeModel::retypingPaths() const
{
    std::vector<QString> paths;
    paths.reserve(m_vecRetyping.size());
    for (const TreeNode* folder : m_vecRetyping) {
        paths.push_back(folvane::emptinessTestPath(folder));
    }
    return paths;
}

void CFolderTreeModel::testRetypingHere()
{
    const std::vector<ENUM_NODE_TYPE> types =
        folvane::folderTypes(retypingPaths(), m_rules, nullptr, folvane::kGuiTestBudget);
    std::vector<TreeNode*> undecided;
    for (std::size_t i = 0; i < m_vecRetyping.size(); ++i) {
        TreeNode* node = m_vecRetyping[i];
        if (types[i] == NODE_UNSET) {
            undecided.push_back(node);
            continue;
        }
        node->eType = types[i];
        if (node->pRecord != nullptr) {
            node->pRecord->eType = node->eType;
        }
    }
    m_vecRetyping.swap(undecided);
}

CFolderTreeModel::Expansion CFolderTreeModel::startRetyping(TreeNode* node, Retyping why)
{
    Q_ASSERT(!loading() && !m_vecRetyping.empty());
    m_eRetyping = why;
    m_pLoadingNode = node;
    std::unique_ptr<CFolderLoadJob> unstarted =
        m_loader.start(std::make_unique<CFolderLoadJob>(node, retypingPaths(), loadInputs()));
    if (unstarted) {
        m_pLoadingNode = nullptr;
        unstarted->run();
        applyTestedTypes(unstarted->types(), node);
        return Expansion::Done;
    }
    return Expansion::Testing;
}

void CFolderTreeModel::applyTestedTypes(const std::vector<ENUM_NODE_TYPE>& types, TreeNode* target)
{
    Q_ASSERT(types.size() == m_vecRetyping.size());
    std::vector<TreeNode*> emptied; // kept folders refreshed while their tests ran that hold nothing listable
    for (std::size_t i = 0; i < m_vecRetyping.size(); ++i) {
        TreeNode* node = m_vecRetyping[i];
        node->eType = types[i];
        if (node->pRecord != nullptr) {
            node->pRecord->eType = node->eType;
        }
        if (m_eRetyping != Retyping::ShowHidden && node->eType != NODE_DIR && node->pChildren) {
            emptied.push_back(node);
        }
    }
    // Everything is decided while every node still lives: a folder inside one that
    // loses its children goes with it.
    const auto inside = [&emptied](const TreeNode* node) {
        for (const TreeNode* up = node->pParent; up != nullptr; up = up->pParent) {
            if (std::find(emptied.begin(), emptied.end(), up) != emptied.end()) {
                return true;
            }
        }
        return false;
    };
    std::vector<TreeNode*> above; // the refreshed folders whose marks follow the kinds
    if (m_eRetyping == Retyping::Refresh) {
        for (const TreeNode* node : m_vecRetyping) {
            if (inside(node)) {
                continue;
            }
            for (TreeNode* up = node->pParent; up != nullptr; up = up->pParent) {
                above.push_back(up);
                if (up == target) {
                    break;
                }
            }
        }
    }
    emptied.erase(std::remove_if(emptied.begin(), emptied.end(), inside), emptied.end());
    for (TreeNode* node : emptied) {
        collapseNode(node);
    }
    m_vecRetyping.clear();
    const CCheckMarks rules = marks();
    switch (m_eRetyping) {
    case Retyping::ShowHidden:
        updateShownMarks();
        break;
    case Retyping::Refresh:
        // Bottom-up, as the refresh recomputed them, then everything above the folder.
        std::sort(above.begin(), above.end(), [](const TreeNode* a, const TreeNode* b) {
            return a->nDepth != b->nDepth ? a->nDepth > b->nDepth : std::less<const TreeNode*>()(a, b);
        });
        above.erase(std::unique(above.begin(), above.end()), above.end());
        for (TreeNode* folder : above) {
            rules.updateNodeState(folder);
        }
        if (target->pParent != nullptr) {
            rules.updateParentsState(target->pParent);
        }
        break;
    case Retyping::Listing:
        break;
    }
}

void CFolderTreeModel::stopLoad()
{
    std::unique_ptr<CFolderLoadJob> job = m_loader.stop();
    if (loading()) {
        // What the loader made before the stop stays; the folder is not loaded.
        // Kinds tested only in part are not applied: the dialog is closing.
        if (job && !job->isRetype()) {
            splice(job.get());
        }
        m_vecRetyping.clear();
        m_pLoadingNode = nullptr;
    }
}

std::unique_ptr<CFolderLoadJob> CFolderTreeModel::makeJob(TreeNode* node)
{
    if (node->bLoaded) {
        // A refresh replaces the node's children: every row that shows them goes first.
        removeSubtreeRows(node);
    }
    return std::make_unique<CFolderLoadJob>(node, loadInputs());
}

CFolderLoadJob::Inputs CFolderTreeModel::loadInputs() const
{
    CFolderLoadJob::Inputs inputs;
    inputs.rules = m_rules;
    inputs.measure = m_measure.detachedCopy();
    inputs.strDesktopName = m_strDesktopName;
    inputs.roots = m_roots;
    inputs.pStop = m_loader.stopFlag();
    return inputs;
}

void CFolderTreeModel::splice(CFolderLoadJob* job)
{
    TreeNode* node = job->target();
    if (job->replacesRows() && !job->isRefresh()) {
        // Whatever an interrupted earlier listing left goes first, with its rows.
        removeSubtreeRows(node);
    }
    job->spliceInto(node, &m_roots);
    insertRowsBelow(node, job->rows());
    if (job->isRefresh()) {
        marks().updateNodeState(m_pRootNode.get());
    }
}

void CFolderTreeModel::setLoaded(TreeNode* node)
{
    node->bLoaded = true;
    if (node->pRecord != nullptr) {
        node->pRecord->bLoaded = true;
    }
    if (node->pParent != nullptr) {
        marks().updateParentsState(node->pParent);
    }
}

void CFolderTreeModel::loadChildren(TreeNode* node)
{
    Q_ASSERT(node != nullptr && !loading());
    std::unique_ptr<CFolderLoadJob> job = makeJob(node);
    // On the GUI thread: no test of a child folder may hold it for long.
    job->setTestBudget(folvane::kGuiTestBudget);
    job->run();
    splice(job.get());
    m_vecRetyping = job->undecided();
}

void CFolderTreeModel::insertRowsBelow(const TreeNode* node, const std::vector<TreeNode*>& rows)
{
    if (rows.empty()) {
        return;
    }
    // Found once per listing; the rows then go in with one insertion.
    const auto at = std::find(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), node);
    // Only a folder whose row was clicked is listed.
    Q_ASSERT(at != m_vecVisibleNodes.end());
    m_vecVisibleNodes.insert(at + 1, rows.begin(), rows.end());
}

void CFolderTreeModel::removeSubtreeRows(const TreeNode* node)
{
    const auto at = std::find(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), node);
    if (at != m_vecVisibleNodes.end()) {
        // The shown subtree is the run of deeper rows right below the node's row.
        auto end = at + 1;
        while (end != m_vecVisibleNodes.end() && (*end)->nDepth > node->nDepth) {
            ++end;
        }
        m_vecVisibleNodes.erase(at + 1, end);
        return;
    }
    // The node has no row, so neither may anything below it.
    const auto below = [node](const TreeNode* row) {
        for (const TreeNode* up = row->pParent; up != nullptr; up = up->pParent) {
            if (up == node) {
                return true;
            }
        }
        return false;
    };
    m_vecVisibleNodes.erase(std::remove_if(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), below),
                            m_vecVisibleNodes.end());
}

bool CFolderTreeModel::needAsyncLoad(TreeNode* node)
{
    if (node->strPath.contains(QLatin1String("tsclient"), Qt::CaseSensitive)) {
        return true;
    }
    if (!node->bLoaded) {
        return m_nEntryCount > kInlineLimit;
    }
    return countLoadedItems(node->pRecord);
}

bool CFolderTreeModel::countLoadedItems(TreeRecord* record)
{
    if (record == nullptr || !record->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (++m_nLoadedCount > kInlineLimit) {
            return true;
        }
        if (child->bExpanded && countLoadedItems(child.get())) {
            return true;
        }
    }
    return false;
}

void CFolderTreeModel::collapseNode(TreeNode* node)
{
    if (!node->pChildren) {
        return;
    }
    // Exactly the rows of its shown subtree go; its child nodes always go with them.
    removeSubtreeRows(node);
    freeNodeChildren(node);
}

TreeNode* CFolderTreeModel::getLastVisibleChild(TreeNode* node) const
{
    if (!node->pChildren) {
        return nullptr;
    }
    if (m_rules.bShowHidden) {
        for (;;) {
            if (node->pChildren->empty()) {
                return nullptr;
            }
            TreeNode* last = node->pChildren->back().get();
            Q_ASSERT(last != nullptr);
            if (last->eType == NODE_FILE || !last->pChildren) {
                return last;
            }
            node = last;
        }
    }
    for (;;) {
        TreeNode* last = nullptr;
        for (auto it = node->pChildren->rbegin(); it != node->pChildren->rend(); ++it) {
            if (!(*it)->bHidden) {
                last = it->get();
                break;
            }
        }
        if (last == nullptr) {
            return nullptr;
        }
        if (last->eType == NODE_FILE || last->eType == NODE_EMPTY_DIR || last->eType == NODE_NET_DRIVE ||
            (last->eType == NODE_DIR && !last->bExpanded)) {
            return last;
        }
        if (!last->pChildren) {
            return nullptr;
        }
        node = last;
    }
}

void CFolderTreeModel::freeRecordChildren(TreeRecord* record)
{
    if (record != nullptr) {
        record->freeChildren();
    }
}

TreeNode* CFolderTreeModel::getFirstVisibleChild(TreeNode* node)
{
    if (node == nullptr || !node->pChildren) {
        return nullptr;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (!child->bHidden) {
            return child.get();
        }
    }
    return nullptr;
}

bool CFolderTreeModel::hasChildRecordPath(const QString& path, const TreeNode* node)
{
    if (node == nullptr || node->pRecord == nullptr || !node->pRecord->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeRecord>& child : *node->pRecord->pChildren) {
        if (child->strPath == path) {
            return true;
        }
    }
    return false;
}

// Refresh: a listed folder that is expanded again gets its nodes back from
// its records, merged with a fresh listing when it changed on disk, so marks
// and expansions survive. Also "Show hidden items", which rebuilds the rows.
#include <QFileInfo>
#include <QHash>
#include <utility>

#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/folvanelisting.h"

namespace {

// Rebuilds TreeNode children from the TreeRecord tree, which outlives them, and gathers the
// matching rows in display order. refreshChildren lets refreshInto fill a local row list and
// inserts it in one go at the end. refreshInto picks one of three ways for each level (root,
// unchanged, changed), and these call back into it for expanded children, so an open subtree is
// rebuilt in one pass. stopRequested is polled on the way, and a stopped pass must not discard
// records it has not compared yet. slt_showHideFiles keeps the nodes and rebuilds only the row
// list, types and marks.
constexpr int kRowHeight = 22;

// While a folder is not partial its mark is the whole truth about its
// children; a partial folder's children keep their own.
void takeMarks(TreeNode* child, const TreeNode* folder)
{
    // A folder that is checked and not partial makes the child checked, even if the child's own
    // record still says unchecked.
    if (!folder->bPartial) {
        child->setMarks(folder->bChecked, false);
    } else if (child->pRecord != nullptr) {
        child->bChecked = child->pRecord->bChecked;
        child->bPartial = child->pRecord->bPartial;
    }
}

bool isFolderLike(ENUM_NODE_TYPE type)
{
    return type == NODE_DIR || type == NODE_EMPTY_DIR || type == NODE_NET_DRIVE;
}

} // namespace

void CFolvaneWidget::refreshChildren(TreeNode* node)
{
    // The old child nodes go first, and every row that shows them.
    removeSubtreeRows(node);
    freeNodeChildren(node);
    // These are borrowed pointers: the nodes belong to the pChildren lists below the refreshed
    // node, so nothing may free those between filling and inserting.
    std::vector<TreeNode*> rows;
    refreshInto(node, &rows);
    insertRowsBelow(node, rows);
}

// Appends the rows below the node, never the node's own row, which the caller has already placed.
// Records are left alone here; only the nodes are thrown away.
void CFolvaneWidget::refreshInto(TreeNode* node, std::vector<TreeNode*>* rows)
{
    freeNodeChildren(node);
    // Closing: every level returns at once, and what was built so far stays.
    if (stopRequested()) {
        return;
    }
    // buildRootItems gives the root icon kind 0. The root is tested first because its children
    // come from the shell and the drives, not from a folder listing.
    if (node->nIconKind == 0) {
        refreshRootInto(node, rows);
    } else if (node->pRecord == nullptr) {
        return;
    } else if (isListUnchanged(node)) {
        refreshUnchangedInto(node, rows);
    } else {
        refreshChangedInto(node, rows);
    }
}

// Compares the paths of a fresh listing with those cached in the record, position by position.
// Only this one level is looked at; deeper folders are tested when refreshInto reaches them.
bool CFolvaneWidget::isListUnchanged(TreeNode* node)
{
    const TreeRecord* record = node->pRecord;
    if (record == nullptr || !record->pEntries) {
        return false;
    }
    QFileInfoList fresh;
    // A failed listing counts as changed, so refreshChangedInto takes over, which lists again and
    // copes with the failure.
    if (!folvane::listFolder(node->strPath, m_nShowFiles, &fresh)) {
        return false;
    }
    const QFileInfoList& cached = *record->pEntries;
    if (fresh.size() != cached.size()) {
        return false;
    }
    // The sizes are equal by now, so both indexes are in range. A cached a, b against a fresh a, c
    // differs at index 1.
    for (int i = 0; i < fresh.size(); ++i) {
        if (fresh.at(i).filePath() != cached.at(i).filePath()) {
            return false;
        }
    }
    return true;
}

// The node only borrows the record, which stays owned by the parent record's list and must outlive
// the node. The caller takes ownership of the node and has to put it under the given parent.
std::unique_ptr<TreeNode> CFolvaneWidget::nodeFromRecord(TreeRecord* record, TreeNode* parent)
{
    auto node = std::make_unique<TreeNode>();
    node->strName = record->strName;
    node->strPath = record->strPath;
    node->eType = record->eType;
    node->bExpanded = record->bExpanded;
    node->bLoaded = record->bLoaded;
    node->bChecked = record->bChecked;
    node->bPartial = record->bPartial;
    node->bHidden = record->bHidden;
    node->pRecord = record;
    node->pParent = parent;
    node->nDepth = parent->nDepth + 1;
    // Measured last, when the name, type and depth are in place.
    node->nRowWidth = rowWidthOf(node.get());
    return node;
}

// Needs a child with a record. While hidden items are not shown, the hidden flag is read again
// from disk, and a hidden child keeps its node but gets no row and is not descended into.
void CFolvaneWidget::placeRefreshedChild(TreeNode* child, std::vector<TreeNode*>* rows)
{
    if (!m_bShowHidden) {
        child->bHidden = QFileInfo(child->strPath).isHidden();
        child->pRecord->bHidden = child->bHidden;
        if (child->bHidden) {
            return;
        }
    }
    rows->push_back(child);
    // Its subtree follows its row.
    if (child->bExpanded && child->pRecord->eType == NODE_DIR) {
        refreshInto(child, rows);
    }
}

// Takes the children from the records instead of the listing. The nodes are all built first and
// only then placed, so the rows come out in ascending order although the records are walked
// backwards.
void CFolvaneWidget::refreshUnchangedInto(TreeNode* node, std::vector<TreeNode*>* rows)
{
    node->pChildren = std::make_unique<TreeNodeList>();
    TreeRecord* record = node->pRecord;
    bool stopped = false;
    if (record->pChildren) {
        TreeRecordList& records = *record->pChildren;
        // The iterator stands one past the next record to look at. With a, b, c and b gone from
        // disk, erase returns c and the next decrement lands on a, so nothing is skipped or
        // visited twice.
        for (auto it = records.end(); it != records.begin();) {
            if (stopRequested()) {
                stopped = true;
                break;
            }
            --it;
            TreeRecord* r = it->get();
            if (!QFileInfo::exists(r->strPath)) {
                it = records.erase(it);
                continue;
            }
            // Only the node is left out; the record stays, so the file can come back in a later
            // pass over the same listing.
            if (r->eType == NODE_FILE && !passesSuffixFilter(QFileInfo(r->strPath))) {
                continue;
            }
            std::unique_ptr<TreeNode> child = nodeFromRecord(r, node);
            takeMarks(child.get(), node);
            if (isFolderLike(r->eType)) {
                // A subfolder can fill or empty without changing this level's paths. Record and
                // node are both corrected before placeRefreshedChild, which descends only if the
                // record says NODE_DIR.
                r->eType = isDirEmpty(r->strPath, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR;
                child->eType = r->eType;
            }
            node->pChildren->push_front(std::move(child));
        }
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        placeRefreshedChild(child.get(), rows);
    }
    // After a stop only some of the children exist, so the folder's state is not worked out from
    // them.
    if (!stopped) {
        updateNodeState(node);
    }
}

void CFolvaneWidget::refreshChangedInto(TreeNode* node, std::vector<TreeNode*>* rows)
{
    TreeRecord* record = node->pRecord;
    // Dropped before listing: if the listing fails, isListUnchanged finds no cache next time and
    // the folder is read afresh.
    record->pEntries.reset();
    QFileInfoList listing;
    if (!folvane::listFolder(node->strPath, m_nShowFiles, &listing)) {
        return; // gone: it stays expanded without children
    }
    record->pEntries = std::make_unique<QFileInfoList>(std::move(listing));
    if (folvane::holdsNothing(*record->pEntries)) {
        // Nothing is left to match, so the old records go, and the type is set on both node and
        // record because a later rebuild copies it from the record.
        freeRecordChildren(record);
        node->eType = NODE_EMPTY_DIR;
        record->eType = NODE_EMPTY_DIR;
        return;
    }
    node->pChildren = std::make_unique<TreeNodeList>();
    if (!record->pChildren) {
        record->pChildren = std::make_unique<TreeRecordList>();
    }

    // The listing descends; the records ascend by path, so they are walked from the end.
    // Everything from the cursor on has been matched or made.
    TreeRecordList& records = *record->pChildren;
    // Take records a, c, d and a listing d, b, a. d matches and the cursor moves onto it; for b, c
    // is erased and b is inserted before d; then a matches. The records end as a, b, d. This
    // relies on the listing having the same case-sensitive order as the comparison below.
    auto cursor = records.end();
    // Rows have to ascend, so they are added after the merge. By then this level's records are
    // settled before any child is refreshed.
    std::vector<std::pair<TreeNode*, bool>> made; // node, new entry; in descending order
    bool stopped = false;
    for (const QFileInfo& entry : *record->pEntries) {
        if (stopRequested()) {
            stopped = true;
            break;
        }
        if (folvane::isDotOrDotDot(entry.fileName()) || (entry.isFile() && !passesSuffixFilter(entry))) {
            continue;
        }
        const QString path = entry.filePath();
        for (;;) {
            if (cursor != records.begin()) {
                TreeRecord* before = std::prev(cursor)->get();
                const int order = QString::compare(before->strPath, path, Qt::CaseSensitive);
                if (order == 0) {
                    std::unique_ptr<TreeNode> child = nodeFromRecord(before, node);
                    takeMarks(child.get(), node);
                    made.emplace_back(child.get(), false);
                    node->pChildren->push_front(std::move(child));
                    --cursor;
                    break;
                }
                if (order > 0) {
                    // Erasing from a linked list leaves the cursor valid, so the same entry is
                    // simply compared with the next record before it.
                    records.erase(std::prev(cursor)); // its entry has vanished
                    continue;
                }
            }
            // A new entry, directly before the cursor.
            auto child = std::make_unique<TreeNode>();
            child->strName = entry.fileName();
            child->strPath = path;
            child->nDepth = node->nDepth + 1;
            child->pParent = node;
            if (entry.isDir()) {
                child->eType = isDirEmpty(path, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR;
            } else if (entry.isFile()) {
                child->eType = NODE_FILE;
            } else {
                child->eType = NODE_UNSET;
            }
            child->bHidden = entry.isHidden();
            child->nRowWidth = rowWidthOf(child.get());
            auto childRecord = child->makeRecord();
            // A new entry in a fully checked folder comes up checked too. Under a partial folder
            // it inherits nothing.
            if (!node->bPartial) {
                child->setMarks(node->bChecked, false);
            }
            // insert returns the new element, which becomes the cursor, as the next entry in the
            // listing sorts before it.
            cursor = records.insert(cursor, std::move(childRecord));
            made.emplace_back(child.get(), true);
            node->pChildren->push_front(std::move(child));
            break;
        }
    }
    // After a stop the records before the cursor have not been compared yet; erasing them would
    // lose their marks and expansions.
    if (!stopped) {
        records.erase(records.begin(), cursor); // their entries have vanished
    }

    // Walked backwards to turn the descending order into ascending rows. Matched nodes may be
    // expanded and go through placeRefreshedChild; new ones took their hidden flag from the
    // listing and need only a row.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        TreeNode* child = it->first;
        if (!it->second) {
            placeRefreshedChild(child, rows);
        } else if (m_bShowHidden || !child->bHidden) {
            rows->push_back(child);
        }
    }
    if (!stopped) {
        updateNodeState(node);
    }
}

void CFolvaneWidget::refreshRootInto(TreeNode* root, std::vector<TreeNode*>* rows)
{
    // Has to run first: it brings m_listRootPaths and m_listRootNames up to date, and both are
    // read below.
    const bool unchanged = rebuildRootLists();
    root->pChildren = std::make_unique<TreeNodeList>();
    TreeRecord* rootRecord = root->pRecord;
    if (rootRecord == nullptr) {
        return;
    }
    if (!rootRecord->pChildren) {
        rootRecord->pChildren = std::make_unique<TreeRecordList>();
    }
    TreeRecordList& records = *rootRecord->pChildren;

    const auto place = [&](TreeRecord* r) {
        std::unique_ptr<TreeNode> child = nodeFromRecord(r, root);
        // Entries of the root level get their row whatever their hidden attribute says.
        child->bHidden = false;
        takeMarks(child.get(), root);
        TreeNode* raw = child.get();
        root->pChildren->push_back(std::move(child));
        rows->push_back(raw);
        if (raw->bExpanded && r->eType == NODE_DIR) {
            refreshInto(raw, rows);
        }
    };

    if (unchanged) {
        for (const std::unique_ptr<TreeRecord>& r : records) {
            if (stopRequested()) {
                return;
            }
            place(r.get());
        }
        return;
    }

    // The root level is in the shell's order, not sorted: records are matched by path.
    QHash<QString, TreeRecordList::iterator> byPath;
    for (auto it = records.begin(); it != records.end(); ++it) {
        // If two records share a path the first one is kept for matching; the other stays behind
        // in the old list.
        if (!byPath.contains((*it)->strPath)) {
            byPath.insert((*it)->strPath, it);
        }
    }
    TreeRecordList fresh;
    for (int i = 0; i < m_listRootPaths.size(); ++i) {
        if (stopRequested()) {
            break;
        }
        const QString& path = m_listRootPaths.at(i);
        const auto found = byPath.find(path);
        if (found != byPath.end()) {
            const TreeRecordList::iterator it = found.value();
            // Each record can be used once. A second root entry with the same path gets a new node
            // and record.
            byPath.erase(found);
            // splice relinks the element without copying it, so the iterator is still valid for
            // the call after it and the record keeps its address.
            fresh.splice(fresh.end(), records, it);
            place(it->get());
            continue;
        }
        auto child = std::make_unique<TreeNode>();
        child->strName = i < m_listRootNames.size() ? m_listRootNames.at(i) : QString();
        child->nDepth = 1;
        child->pParent = root;
        // A network drive gets its type from the list alone; the folder tests in the other branch
        // are not run on it.
        if (m_listNetDrivePaths.contains(path)) {
            child->strPath = path;
            child->eType = NODE_NET_DRIVE;
        } else {
            const QFileInfo info(path);
            child->strPath = info.filePath();
            if (info.isDir()) {
                child->eType = isDirEmpty(path, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR;
            } else if (info.isFile()) {
                child->eType = NODE_FILE;
            } else {
                child->eType = NODE_UNSET;
            }
        }
        child->nRowWidth = rowWidthOf(child.get());
        auto childRecord = child->makeRecord();
        if (!root->bPartial) {
            child->setMarks(root->bChecked, false);
        }
        fresh.push_back(std::move(childRecord));
        rows->push_back(child.get());
        root->pChildren->push_back(std::move(child));
    }
    if (stopRequested()) {
        // Closing: nothing may be lost on the way out.
        fresh.splice(fresh.end(), records);
    }
    records.swap(fresh); // what was not matched has vanished
}

// Appends the node and then its subtree depth first, so each child's rows directly follow it.
// Hidden children are not descended into.
void CFolvaneWidget::collectVisibleNodes(TreeNode* node)
{
    m_vecVisibleNodes.push_back(node);
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& owned : *node->pChildren) {
        TreeNode* child = owned.get();
        if (m_bShowHidden) {
            if (child->bExpanded && !child->bHidden) {
                collectVisibleNodes(child);
            } else {
                if (child->bExpanded) {
                    // Shown again collapsed: it was expanded while hidden items were hidden.
                    child->bExpanded = false;
                    // The record has to follow, because nodeFromRecord would otherwise bring the
                    // expansion back at the next refresh.
                    if (child->pRecord != nullptr) {
                        child->pRecord->bExpanded = false;
                    }
                }
                m_vecVisibleNodes.push_back(child);
            }
        } else if (!child->bHidden) {
            if (child->bExpanded) {
                collectVisibleNodes(child);
            } else {
                m_vecVisibleNodes.push_back(child);
            }
        }
    }
}

// The order matters: the rows are collected first, then types and marks are corrected on those
// rows, and only then is the state of the folders and the root worked out from them.
void CFolvaneWidget::slt_showHideFiles(bool show)
{
    if (m_bLoading || !m_pRootNode) {
        return;
    }
    m_bShowHidden = show;
    TreeNode* root = m_pRootNode.get();
    m_vecVisibleNodes.clear();
    m_vecVisibleNodes.push_back(root);
    if (root->pChildren) {
        for (const std::unique_ptr<TreeNode>& child : *root->pChildren) {
            if (child->bHidden && !show) {
                continue;
            }
            collectVisibleNodes(child.get());
        }
    }
    // Index 0 is the root, whose marks are set separately below.
    for (std::size_t i = 1; i < m_vecVisibleNodes.size(); ++i) {
        TreeNode* node = m_vecVisibleNodes[i];
        // Items that were out of sight start unchecked when they appear, so none is selected
        // unnoticed.
        if (show && node->bHidden) {
            node->setMarks(false, false);
        }
        if (node->eType == NODE_FILE) {
            continue;
        }
        if (node->eType != NODE_NET_DRIVE) {
            node->eType = isDirEmpty(node->strPath, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR;
        }
        if (node->pRecord != nullptr) {
            node->pRecord->eType = node->eType;
        }
    }
    updateSubtreeState(root);
    // Checked and partial are never set together here. For state 0 the root becomes checked unless
    // it is partial: a partial flag of false gives true, false and a flag of true gives false,
    // true.
    switch (getChildrenState(root)) {
    case 0:
        root->setMarks(!root->bPartial, root->bPartial);
        break;
    case 1:
        root->setMarks(false, false);
        break;
    default:
        root->setMarks(false, true);
        break;
    }
    // 30 rows make 30 * 22 = 660 pixels.
    m_nContentHeight = static_cast<int>(m_vecVisibleNodes.size()) * kRowHeight;
    updateVScrollbar();
    updateHScrollbar();
    updateItems();
}

/*
 * Spreads check marks through a tree of nodes and gathers the marked paths from the records. A
 * click goes down through setChildrenCheck and up through setParentsCheck, while the update
 * methods recompute marks from the children, with getChildrenState as the shared summary. Upward
 * walks and recursion settle the lower level first, because each folder is judged by the marks its
 * children hold at that moment. The class keeps no state but a reference to the rules, so these
 * must outlive it.
 */
#include "folvane_ui/checkmarks.h"

#include "folvane_ui/cfolvaneinterface.h"

// A range test, so it relies on CHECK_FILE_ONLY and CHECK_ALL being the lowest and highest valid
// modes.
bool CCheckMarks::validMode() const
{
    return m_rules.nCheckMode >= CHECK_FILE_ONLY && m_rules.nCheckMode <= CHECK_ALL;
}

void CCheckMarks::setChildrenCheck(TreeNode* node, bool checked) const
{
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        child->setMarks(checked, false);
        // The child's own mark is set whatever its type, but only folders that have a child list
        // are descended into.
        if (child->eType == NODE_DIR && child->pChildren) {
            setChildrenCheck(child.get(), checked);
        }
    }
}

void CCheckMarks::setParentsCheck(TreeNode* node, bool checked) const
{
    // Starts above node, whose own mark must already be set. An ancestor never ends up checked
    // here: it becomes partial at once when checked is true, otherwise only if a shown child still
    // carries a mark.
    for (TreeNode* up = node->pParent; up != nullptr; up = up->pParent) {
        up->setMarks(false, checked ? true : hasCheckedChild(up));
    }
}

bool CCheckMarks::hasCheckedChild(const TreeNode* node) const
{
    if (!node->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (m_rules.shows(child->bHidden) && (child->bChecked || child->bPartial)) {
            return true;
        }
    }
    return false;
}

bool CCheckMarks::countsForMode(const TreeNode* child) const
{
    switch (m_rules.nCheckMode) {
    case CHECK_FILE_ONLY:
        // A marked folder stands for the marked files below it, which OK collects.
        return child->eType == NODE_FILE || child->eType == NODE_DIR;
    case CHECK_DIR_ONLY:
        return child->eType != NODE_FILE;
    default:
        return true;
    }
}

int CCheckMarks::getChildrenState(const TreeNode* node) const
{
    // Nothing to summarise counts as kMixed, which the update methods turn into a partial mark.
    if (!node->pChildren || node->pChildren->empty() || !validMode()) {
        return kMixed;
    }
    bool none = true;
    bool all = true;
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (!m_rules.shows(child->bHidden)) {
            continue;
        }
        // The mode filters only this test. In CHECK_DIR_ONLY a checked folder beside an unchecked
        // file clears both flags and gives kMixed.
        if ((child->bChecked || child->bPartial) && countsForMode(child.get())) {
            none = false;
        }
        if (!(child->bChecked && !child->bPartial)) {
            all = false;
        }
    }
    // Both flags are still true when no child is shown, so neither this test nor the next matches
    // and the result is kMixed.
    if (none && !all) {
        return kNone;
    }
    if (all && !none) {
        return kAll;
    }
    return kMixed;
}

void CCheckMarks::updateNodeState(TreeNode* node) const
{
    Q_ASSERT(node != nullptr);
    switch (getChildrenState(node)) {
    case kAll:
        // Full children do not check the folder itself: a checked one stays checked and loses its
        // partial mark, an unchecked one becomes partial.
        node->setMarks(node->bChecked, !node->bChecked);
        break;
    case kNone:
        node->setMarks(false, false);
        break;
    default:
        // Keeps bChecked, so a node can be checked and partial at once; updateParentsState clears
        // bChecked in the same case.
        node->setMarks(node->bChecked, true);
        break;
    }
}

void CCheckMarks::updateParentsState(TreeNode* node) const
{
    // Begins with node itself, unlike setParentsCheck, and climbs so that each parent reads the
    // mark just given to the level below.
    for (TreeNode* up = node; up != nullptr; up = up->pParent) {
        switch (getChildrenState(up)) {
        case kAll:
            up->setMarks(up->bChecked, !up->bChecked);
            break;
        case kNone:
            up->setMarks(false, false);
            break;
        default:
            up->setMarks(false, true);
            break;
        }
    }
}

void CCheckMarks::updateSubtreeState(TreeNode* node) const
{
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& owned : *node->pChildren) {
        TreeNode* child = owned.get();
        // Collapsed or unmarked children keep their state, and so does everything below them.
        if (!child->bExpanded || !(child->bPartial || (child->bChecked && child->eType == NODE_DIR))) {
            continue;
        }
        // Depth first: the child's own children must be settled before the child is summarised
        // from them. The node passed in is not updated.
        updateSubtreeState(child);
        updateFromShownChildren(child);
    }
}

void CCheckMarks::updateFromShownChildren(TreeNode* node) const
{
    // Without a child list (a collapsed Computer) nothing is shown to summarise:
    // the node keeps the state its records give.
    if (!node->pChildren) {
        return;
    }
    switch (getChildrenState(node)) {
    case kAll:
        // Unlike updateNodeState, this checks an unchecked node that is not partial; a partial one
        // stays partial and ends unchecked.
        node->setMarks(!node->bPartial, node->bPartial);
        break;
    case kNone:
        node->setMarks(false, false);
        break;
    default:
        node->setMarks(false, true);
        break;
    }
}

// Also true when no child counts, so an empty list satisfies both this and isNoChildChecked.
bool CCheckMarks::isAllChildrenChecked(const TreeNode* node) const
{
    if (!node->pChildren || !validMode()) {
        return true;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (!m_rules.shows(child->bHidden) || !countsForMode(child.get())) {
            continue;
        }
        if (!(child->bChecked && !child->bPartial)) {
            return false;
        }
    }
    return true;
}

bool CCheckMarks::isNoChildChecked(const TreeNode* node) const
{
    if (!node->pChildren || !validMode()) {
        return true;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (!m_rules.shows(child->bHidden) || !countsForMode(child.get())) {
            continue;
        }
        // A partial child does not count as checked, so a folder with only partial children still
        // returns true.
        if (child->bChecked && !child->bPartial) {
            return false;
        }
    }
    return true;
}

void CCheckMarks::collectCheckedPaths(const TreeRecord* record, QStringList* out) const
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (!m_rules.shows(child->bHidden)) {
            continue;
        }
        // Tested before bPartial: a checked folder stands for its whole subtree and is not
        // descended into, even if it is partial too. Paths are appended, so out keeps what it
        // held.
        if (child->bChecked) {
            out->append(child->strPath);
        } else if (child->bPartial) {
            collectCheckedPaths(child.get(), out);
        }
    }
}

void CCheckMarks::collectCheckedDirs(const TreeRecord* record, QStringList* out) const
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (!m_rules.shows(child->bHidden) || child->eType == NODE_FILE) {
            continue;
        }
        if (child->bChecked) {
            out->append(child->strPath);
        } else if (child->bPartial) {
            collectCheckedDirs(child.get(), out);
        }
    }
}

void CCheckMarks::collectCheckedFiles(const TreeRecord* record, QStringList* out) const
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (!m_rules.shows(child->bHidden)) {
            continue;
        }
        // Folders are never listed themselves. Even a checked one is searched, and only files
        // whose own record is checked are added.
        if (child->eType == NODE_FILE) {
            if (child->bChecked) {
                out->append(child->strPath);
            }
        } else if (child->eType == NODE_DIR && (child->bChecked || child->bPartial)) {
            collectCheckedFiles(child.get(), out);
        }
    }
}

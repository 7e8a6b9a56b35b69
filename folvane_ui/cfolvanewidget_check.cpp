// Check marks: what a click does to the row, its shown descendants and its
// ancestors; how a folder's mark follows from its children; and the result
// that OK collects from the lasting records.
#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/cfolvanewidget.h"

namespace {

enum ChildrenState
{
    kAll = 0,
    kNone = 1,
    kMixed = 2
};

} // namespace

void CFolvaneWidget::slt_setItemState(bool checked, int row)
{
    // While a load runs the rows belong to the loader thread, so a click is dropped, as is one
    // whose row is out of range.
    if (m_bLoading || row < 0 || row >= static_cast<int>(m_vecVisibleNodes.size())) {
        return;
    }
    TreeNode* node = m_vecVisibleNodes[static_cast<std::size_t>(row)];
    // The node's own marks come first: on an uncheck, setParentsCheck reads them through
    // hasCheckedChild, and the old ones would keep the parents partial.
    node->setMarks(checked, false);
    setParentsCheck(node, checked);
    setChildrenCheck(node, checked);
    updateItems();
}

void CFolvaneWidget::setChildrenCheck(TreeNode* node, bool checked)
{
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        child->setMarks(checked, false);
        if (child->eType == NODE_DIR && child->pChildren) {
            setChildrenCheck(child.get(), checked);
        }
    }
}

void CFolvaneWidget::setParentsCheck(TreeNode* node, bool checked)
{
    for (TreeNode* up = node->pParent; up != nullptr; up = up->pParent) {
        // An ancestor becomes at most partial here, even when its last unchecked child has just
        // been checked. On an uncheck each level reads the marks that the level below has just
        // received: with c the only mark in a/b/c, clearing c clears b, and then a.
        up->setMarks(false, checked ? true : hasCheckedChild(up));
    }
}

bool CFolvaneWidget::hasCheckedChild(TreeNode* node)
{
    if (!node->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (child->bHidden && !m_bShowHidden) {
            continue;
        }
        if (child->bChecked || child->bPartial) {
            return true;
        }
    }
    return false;
}

bool CFolvaneWidget::countsForMode(const TreeNode* child) const
{
    switch (m_nCheckMode) {
    case CHECK_FILE_ONLY:
        // A marked folder stands for the marked files below it, which OK collects.
        return child->eType == NODE_FILE || child->eType == NODE_DIR;
    case CHECK_DIR_ONLY:
        return child->eType != NODE_FILE;
    default:
        return true;
    }
}

// "none" looks at the children the mode counts, "all" at each child not skipped as hidden. In
// CHECK_DIR_ONLY a checked folder beside an unchecked file makes both false, so kMixed; with the
// folder unchecked too, "none" stays true and the answer is kNone.
int CFolvaneWidget::getChildrenState(TreeNode* node)
{
    if (!node->pChildren || node->pChildren->empty() || m_nCheckMode < CHECK_FILE_ONLY ||
        m_nCheckMode > CHECK_ALL) {
        return kMixed;
    }
    bool none = true;
    bool all = true;
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (child->bHidden && !m_bShowHidden) {
            continue;
        }
        if ((child->bChecked || child->bPartial) && countsForMode(child.get())) {
            none = false;
        }
        if (!(child->bChecked && !child->bPartial)) {
            all = false;
        }
    }
    if (none && !all) {
        return kNone;
    }
    if (all && !none) {
        return kAll;
    }
    // Both flags still true also end here: every child was skipped as hidden, or all are checked
    // but none counts for the mode.
    return kMixed;
}

void CFolvaneWidget::updateNodeState(TreeNode* node)
{
    if (node == nullptr) {
        return;
    }
    switch (getChildrenState(node)) {
    case kAll:
        // Checked children do not check their folder: a checked folder stays checked, an unchecked
        // one with three checked children becomes partial.
        node->setMarks(node->bChecked, !node->bChecked);
        break;
    case kNone:
        node->setMarks(false, false);
        break;
    default:
        // The checked flag is kept, so both flags can be set; slt_getCheckPath does not take such
        // a root for the whole Computer.
        node->setMarks(node->bChecked, true);
        break;
    }
}

void CFolvaneWidget::updateParentsState(TreeNode* node)
{
    for (TreeNode* up = node; up != nullptr; up = up->pParent) {
        switch (getChildrenState(up)) {
        case kAll:
            up->setMarks(up->bChecked, !up->bChecked);
            break;
        case kNone:
            up->setMarks(false, false);
            break;
        default:
            // Unlike updateNodeState, this drops the checked flag: a checked folder with one
            // unchecked child among three ends as partial alone.
            up->setMarks(false, true);
            break;
        }
    }
}

void CFolvaneWidget::updateSubtreeState(TreeNode* node)
{
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& owned : *node->pChildren) {
        TreeNode* child = owned.get();
        // Collapsed children are left alone because collapsing frees their child nodes;
        // getChildrenState would answer kMixed for them and turn a checked folder into a partial
        // one.
        if (!child->bExpanded || !(child->bPartial || (child->bChecked && child->eType == NODE_DIR))) {
            continue;
        }
        updateSubtreeState(child);
        switch (getChildrenState(child)) {
        case kAll:
            // Partial wins if both flags were set: checked and partial becomes partial alone,
            // while checked alone stays as it is.
            child->setMarks(!child->bPartial, child->bPartial);
            break;
        case kNone:
            child->setMarks(false, false);
            break;
        default:
            child->setMarks(false, true);
            break;
        }
    }
}

bool CFolvaneWidget::isAllChildrenChecked(TreeNode* node)
{
    if (!node->pChildren || m_nCheckMode < CHECK_FILE_ONLY || m_nCheckMode > CHECK_ALL) {
        return true;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        // Children the mode does not count are skipped here, whereas in getChildrenState an
        // unchecked one still spoils "all". With nothing left to test, the answer is true.
        if ((child->bHidden && !m_bShowHidden) || !countsForMode(child.get())) {
            continue;
        }
        if (!(child->bChecked && !child->bPartial)) {
            return false;
        }
    }
    return true;
}

bool CFolvaneWidget::isNoChildChecked(TreeNode* node)
{
    if (!node->pChildren || m_nCheckMode < CHECK_FILE_ONLY || m_nCheckMode > CHECK_ALL) {
        return true;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if ((child->bHidden && !m_bShowHidden) || !countsForMode(child.get())) {
            continue;
        }
        if (child->bChecked && !child->bPartial) {
            return false;
        }
    }
    return true;
}

void CFolvaneWidget::slt_getCheckPath()
{
    // The loader thread may still be writing records.
    if (m_bLoading) {
        return;
    }
    if (m_nMultiSelect == 0) {
        // Computer itself is no path a host could use.
        const bool isComputer = m_pRootNode && m_strSinglePath == m_pRootNode->strPath;
        if (!m_strSinglePath.isEmpty() && !isComputer) {
            m_listResult.append(m_strSinglePath);
        }
    } else if (m_pRootNode && m_pRootNode->pRecord != nullptr &&
               (m_pRootNode->bChecked || m_pRootNode->bPartial)) {
        // An unchecked, not partial Computer stands for nothing marked, whatever old records say.
        TreeRecord* root = m_pRootNode->pRecord;
        const bool wholeComputer = m_pRootNode->bChecked && !m_pRootNode->bPartial;
        switch (m_nCheckMode) {
        case CHECK_ALL:
        case CHECK_DIR_ONLY:
            if (wholeComputer) {
                if (root->pChildren) {
                    for (const std::unique_ptr<TreeRecord>& entry : *root->pChildren) {
                        m_listResult.append(entry->strPath);
                    }
                }
            } else if (m_nCheckMode == CHECK_ALL) {
                collectCheckedPaths(root);
            } else {
                collectCheckedDirs(root);
            }
            break;
        default:
            // There is no shortcut for a whole Computer here: this result holds files, so they are
            // gathered one by one.
            collectCheckedFiles(root);
            break;
        }
    }
    accept();
}

// Walks the records, not the nodes, because collapsing a folder frees its nodes; marks below a
// collapsed folder are still found.
void CFolvaneWidget::collectCheckedPaths(TreeRecord* record)
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (child->bHidden && !m_bShowHidden) {
            continue;
        }
        // A checked folder stands for all below it: /a checked gives "/a" alone, /a partial with
        // /a/x checked gives "/a/x". Checked is tested first, so it wins if both flags are set.
        if (child->bChecked) {
            m_listResult.append(child->strPath);
        } else if (child->bPartial) {
            collectCheckedPaths(child.get());
        }
    }
}

void CFolvaneWidget::collectCheckedDirs(TreeRecord* record)
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        // Files drop out before their marks are looked at, so a folder that is partial only
        // through marked files adds no path.
        if ((child->bHidden && !m_bShowHidden) || child->eType == NODE_FILE) {
            continue;
        }
        if (child->bChecked) {
            m_listResult.append(child->strPath);
        } else if (child->bPartial) {
            collectCheckedDirs(child.get());
        }
    }
}

void CFolvaneWidget::collectCheckedFiles(TreeRecord* record)
{
    if (record == nullptr || !record->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        if (child->bHidden && !m_bShowHidden) {
            continue;
        }
        if (child->eType == NODE_FILE) {
            if (child->bChecked) {
                m_listResult.append(child->strPath);
            }
        } else if (child->eType == NODE_DIR && (child->bChecked || child->bPartial)) {
            // A checked folder is entered just like a partial one, and its own path is not added,
            // because this result holds files.
            collectCheckedFiles(child.get());
        }
    }
}

// What a check box click and "Show hidden items" do to the tree, and the
// result that OK collects from the lasting records.
#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/foldertreemodel.h"

// Spreads a check box click through the tree, turns the marks into the paths OK returns, and
// rebuilds the visible rows when hidden items are shown or left out. The mark rules come from a
// CCheckMarks made from m_rules in each call. showHidden refills m_vecVisibleNodes through
// collectVisibleNodes and gathers the folder rows to test in m_vecRetyping; applyShownTypes uses
// that list up, either at once or from finishLoad after a background run.
void CFolderTreeModel::setItemState(int row, bool checked)
{
    Q_ASSERT(!loading());
    TreeNode* node = rowNode(row);
    const CCheckMarks rules = marks();
    node->setMarks(checked, false);
    rules.setParentsCheck(node, checked);
    rules.setChildrenCheck(node, checked);
}

void CFolderTreeModel::collectResult(const QString& singlePath, QStringList* out) const
{
    Q_ASSERT(!loading());
    if (m_rules.nMultiSelect == 0) {
        // Computer itself is no path a host could use.
        const bool isComputer = m_pRootNode && singlePath == m_pRootNode->strPath;
        if (!singlePath.isEmpty() && !isComputer) {
            out->append(singlePath);
        }
        return;
    }
    // An unchecked, not partial Computer stands for nothing marked, whatever old records say.
    if (!m_pRootNode || m_pRootNode->pRecord == nullptr ||
        !(m_pRootNode->bChecked || m_pRootNode->bPartial)) {
        return;
    }
    const TreeRecord* root = m_pRootNode->pRecord;
    const bool wholeComputer = m_pRootNode->bChecked && !m_pRootNode->bPartial;
    const CCheckMarks rules = marks();
    switch (m_rules.nCheckMode) {
    case CHECK_ALL:
    case CHECK_DIR_ONLY:
        // A fully checked Computer returns only its top entries: with C:/ and D:/ below it, the
        // result is those two paths and nothing deeper.
        if (wholeComputer) {
            if (root->pChildren) {
                for (const std::unique_ptr<TreeRecord>& entry : *root->pChildren) {
                    out->append(entry->strPath);
                }
            }
        } else if (m_rules.nCheckMode == CHECK_ALL) {
            rules.collectCheckedPaths(root, out);
        } else {
            rules.collectCheckedDirs(root, out);
        }
        break;
    default:
        rules.collectCheckedFiles(root, out);
        break;
    }
}

// Appends node, then its shown descendants, each parent before its children. This order keeps a
// shown subtree contiguous, which removeSubtreeRows relies on.
void CFolderTreeModel::collectVisibleNodes(TreeNode* node)
{
    m_vecVisibleNodes.push_back(node);
    if (!node->pChildren) {
        return;
    }
    for (const std::unique_ptr<TreeNode>& owned : *node->pChildren) {
        TreeNode* child = owned.get();
        if (m_rules.bShowHidden) {
            if (child->bExpanded && !child->bHidden) {
                // The recursive call adds the child's own row, so only the other branch pushes it
                // here.
                collectVisibleNodes(child);
            } else {
                if (child->bExpanded) {
                    // Shown again collapsed: it was expanded while hidden items were hidden.
                    child->bExpanded = false;
                    // The record must follow the node, because countLoadedItems descends by the
                    // record's flag.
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

CFolderTreeModel::Expansion CFolderTreeModel::showHidden(bool show)
{
    Q_ASSERT(!loading() && m_pRootNode);
    m_rules.bShowHidden = show;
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
    // Every folder row is tested again under the new rule; a network drive keeps its kind.
    Q_ASSERT(m_vecRetyping.empty());
    for (std::size_t i = 1; i < m_vecVisibleNodes.size(); ++i) {
        TreeNode* node = m_vecVisibleNodes[i];
        if (show && node->bHidden) {
            node->setMarks(false, false);
        }
        if (node->eType == NODE_FILE) {
            continue;
        }
        if (node->eType == NODE_NET_DRIVE) {
            if (node->pRecord != nullptr) {
                node->pRecord->eType = node->eType;
            }
            continue;
        }
        m_vecRetyping.push_back(node);
    }
    if (static_cast<int>(m_vecRetyping.size()) > kInlineLimit) {
        // The tests go to the loader thread; the tree stays as it is until they are applied.
        return startRetyping(root, Retyping::ShowHidden) == Expansion::Testing ? Expansion::Background
                                                                               : Expansion::Done;
    }
    // Here, each within the budget; the tests that do not decide in time go to the loader thread.
    testRetypingHere();
    if (m_vecRetyping.empty()) {
        updateShownMarks();
        return Expansion::Done;
    }
    return startRetyping(root, Retyping::ShowHidden);
}

void CFolderTreeModel::updateShownMarks()
{
    TreeNode* root = m_pRootNode.get();
    const CCheckMarks rules = marks();
    rules.updateSubtreeState(root);
    rules.updateFromShownChildren(root);
}

#pragma once
// Check marks: what a click does to a node's shown descendants and its
// ancestors, how a folder's mark follows from its children, and the result
// that OK collects from the lasting records. Works on any tree under the rules
// it is given, the live one or a loader's own.
#include <QStringList>

#include "folvane_ui/listingrules.h"
#include "folvane_ui/treenode.h"

class CCheckMarks
{
public:
    // The summary of a folder's shown children.
    enum ChildrenState
    {
        kAll = 0,
        kNone = 1,
        kMixed = 2
    };

    explicit CCheckMarks(const ListingRules& rules) : m_rules(rules) {}

    void setChildrenCheck(TreeNode* node, bool checked) const;
    void setParentsCheck(TreeNode* node, bool checked) const;
    bool hasCheckedChild(const TreeNode* node) const;
    int getChildrenState(const TreeNode* node) const;
    void updateNodeState(TreeNode* node) const;
    void updateParentsState(TreeNode* node) const;
    void updateSubtreeState(TreeNode* node) const;
    // The node's own state from its shown children, as updateSubtreeState sets each
    // of them; a node without a child list is left as it is.
    void updateFromShownChildren(TreeNode* node) const;
    bool isAllChildrenChecked(const TreeNode* node) const;
    bool isNoChildChecked(const TreeNode* node) const;
    bool countsForMode(const TreeNode* child) const;

    void collectCheckedPaths(const TreeRecord* record, QStringList* out) const;
    void collectCheckedDirs(const TreeRecord* record, QStringList* out) const;
    void collectCheckedFiles(const TreeRecord* record, QStringList* out) const;

private:
    bool validMode() const;

    const ListingRules& m_rules;
};

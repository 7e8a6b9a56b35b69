// Display nodes and lasting records: their defaults, and that a tree frees
// what it owns (children lists, records held by their parents).
#include <gtest/gtest.h>

#include "folvane_ui/treenode.h"

namespace {

TEST(TreeRecords, FreshNodeAndRecordDefaults)
{
    // Const without an initializer compiles only if the type supplies its own defaults, so this
    // line already guards against a member left unset.
    const TreeNode node;
    EXPECT_EQ(node.nDepth, 0);
    EXPECT_TRUE(node.strName.isEmpty());
    EXPECT_TRUE(node.strPath.isEmpty());
    EXPECT_FALSE(node.bExpanded || node.bChecked || node.bLoaded || node.bHidden || node.bPartial);
    EXPECT_EQ(node.eType, NODE_UNSET);
    EXPECT_EQ(node.nIconKind, 1);
    EXPECT_EQ(node.pRecord, nullptr);
    EXPECT_EQ(node.pParent, nullptr);
    EXPECT_FALSE(node.pChildren);
    EXPECT_EQ(node.nRowWidth, 485);
    EXPECT_FALSE(node.bIconLooked);

    const TreeRecord record;
    EXPECT_TRUE(record.strName.isEmpty());
    EXPECT_TRUE(record.strPath.isEmpty());
    EXPECT_FALSE(record.bChecked || record.bExpanded || record.bPartial || record.bHidden || record.bLoaded);
    EXPECT_EQ(record.eType, NODE_UNSET);
    EXPECT_FALSE(record.pEntries);
    EXPECT_FALSE(record.pChildren);
}

// Nodes own their child nodes, records own their child records, and a node reaches its record by
// raw pointer, so dropping the node list must leave the records alone.
TEST(TreeRecords, CollapsingFreesChildNodesAndKeepsRecords)
{
    TreeNode folder;
    folder.pOwnedRecord = std::make_unique<TreeRecord>();
    // A root has no parent record to hold its own, so the node owns it and pRecord borrows the
    // same object.
    folder.pRecord = folder.pOwnedRecord.get();
    folder.pChildren = std::make_unique<TreeNodeList>();
    folder.pRecord->pChildren = std::make_unique<TreeRecordList>();
    for (int i = 0; i < 3; ++i) {
        auto record = std::make_unique<TreeRecord>();
        record->strPath = QStringLiteral("/f/%1").arg(i);
        record->bChecked = i == 1;
        auto node = std::make_unique<TreeNode>();
        node->pParent = &folder;
        node->nDepth = 1;
        // The raw pointer stays valid after the record is moved into the parent's list below,
        // because moving a unique_ptr does not move the object.
        node->pRecord = record.get();
        node->pChildren = std::make_unique<TreeNodeList>();
        // A grandchild makes the reset below free more than one level.
        node->pChildren->push_back(std::make_unique<TreeNode>());
        folder.pChildren->push_back(std::move(node));
        folder.pRecord->pChildren->push_back(std::move(record));
    }
    // The nodes go with their list; the records and their marks stay.
    folder.pChildren.reset();
    ASSERT_EQ(folder.pRecord->pChildren->size(), 3u);
    // The second record is the one marked in the loop, at i == 1.
    EXPECT_TRUE((*std::next(folder.pRecord->pChildren->begin()))->bChecked);
    folder.pRecord->pEntries = std::make_unique<folvane::FolderListing>();
    folder.pRecord->pChildren.reset();
    folder.pRecord->pEntries.reset();
    EXPECT_FALSE(folder.pRecord->pChildren);
}

} // namespace

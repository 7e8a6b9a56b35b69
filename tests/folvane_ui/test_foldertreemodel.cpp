// The tree model on its own, without a dialog: listing, the entry classifier,
// marks, and loads that run as jobs on data of their own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/folderloadjob.h"
#include "folvane_ui/foldertreemodel.h"
#include "pickerfixture.h"

namespace {

// Runs the model against a temporary tree with no dialog and no event loop, so a test drives a
// load by hand: openOrClose starts it, waitReported polls until the callback has set the flag, and
// finishLoad or stopLoad ends it. The helpers address rows by path relative to Data, because row
// numbers shift with every expansion.
class FolderTreeModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test works on a fixture
        // that could not be set up.
        ASSERT_TRUE(fixture.valid());
        model.setModes(1, CHECK_ALL);
        model.setDesktopName(QStringLiteral("Desktop"));
        model.setFont(QFont());
    }

    int rowOf(const QString& relative) const
    {
        const QString path = fixture.dataPath(relative);
        // A linear search over the rows: a node that exists but has no row, such as a hidden file,
        // gives -1 just like an unknown path.
        for (int i = 0; i < model.rowCount(); ++i) {
            if (model.rowNode(i)->strPath == path) {
                return i;
            }
        }
        return -1;
    }
    // The rows below Data, relative to it.
    QStringList rowsBelowData() const
    {
        QStringList out;
        const int at = rowOf(QStringLiteral("."));
        // Data stands at depth 1 and its contents from depth 2, so the walk ends at the next
        // root-level row. When Data has no row, at is -1 and the test on it keeps the loop from
        // starting at row 0.
        for (int i = at + 1; at >= 0 && i < model.rowCount() && model.rowNode(i)->nDepth > 1; ++i) {
            // The extra 1 drops the slash after Data's own path, leaving for example "d/A.txt".
            out << model.rowNode(i)->strPath.mid(fixture.data().size() + 1);
        }
        return out;
    }
    void expand(const QString& relative)
    {
        const int row = rowOf(relative);
        // A fatal assertion leaves this helper but not the calling test, which goes on with the
        // folder unexpanded.
        ASSERT_GE(row, 0) << relative.toStdString();
        ASSERT_EQ(model.openOrClose(row, true), CFolderTreeModel::Expansion::Done) << relative.toStdString();
    }
    bool waitReported(int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // No events are processed while waiting, so the callback has to come straight from the
        // loader thread; a report queued to this thread would never arrive.
        while (!reported && timer.elapsed() < ms) {
            QThread::msleep(2);
        }
        return reported;
    }

    PickerFixture fixture;
    // Written on the loader thread and polled on the test's thread, hence atomic.
    std::atomic<bool> reported{false};
    // Declared last and so destroyed first: the flag its callback writes outlives the model.
    CFolderTreeModel model{[this] { reported = true; }};
};

TEST_F(FolderTreeModelTest, ListsAndCollapsesWithoutADialog)
{
    fixture.makeTree({"d/", "d/b.txt", "d/A.txt", "d/e/", "d/.h.txt", "d/s/", "d/s/x.txt"});
    model.buildRootItems();
    // Row 0 is the Computer root, so Data can be at row 1 at the earliest.
    ASSERT_GE(rowOf(QStringLiteral(".")), 1);
    expand(QStringLiteral("."));
    expand(QStringLiteral("d"));
    // The order is case-sensitive, which puts A.txt before b.txt.
    EXPECT_EQ(rowsBelowData(), QStringList({"d", "d/A.txt", "d/b.txt", "d/e", "d/s"}));
    EXPECT_EQ(model.rowNode(rowOf(QStringLiteral("d/e")))->eType, NODE_EMPTY_DIR);
    EXPECT_EQ(model.rowNode(rowOf(QStringLiteral("d/s")))->eType, NODE_DIR);
    TreeNode* d = model.rowNode(rowOf(QStringLiteral("d")));
    EXPECT_TRUE(d->bLoaded && d->pRecord->bLoaded);
    EXPECT_EQ(d->pChildren->size(), 5u); // the hidden file has a node but no row
    EXPECT_EQ(model.openOrClose(rowOf(QStringLiteral("d")), false), CFolderTreeModel::Expansion::Done);
    EXPECT_EQ(rowsBelowData(), QStringList({"d"}));
    // Collapsing frees the nodes below d but not d itself, so the pointer may still be used; the
    // records stay and feed the next expansion.
    EXPECT_FALSE(d->pChildren);
    EXPECT_EQ(d->pRecord->pChildren->size(), 5u);
    // Expanded again from its records; an empty folder only changes its type.
    EXPECT_EQ(model.openOrClose(rowOf(QStringLiteral("d")), true), CFolderTreeModel::Expansion::Done);
    EXPECT_EQ(model.openOrClose(rowOf(QStringLiteral("d/e")), true), CFolderTreeModel::Expansion::Empty);
}

TEST_F(FolderTreeModelTest, MarksAndTheResult)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.txt"});
    model.buildRootItems();
    expand(QStringLiteral("."));
    expand(QStringLiteral("d"));
    model.setItemState(rowOf(QStringLiteral("d/a.txt")), true);
    const TreeNode* d = model.rowNode(rowOf(QStringLiteral("d")));
    // One of two files marked leaves the folder partial, and that state climbs through Data up to
    // the root.
    EXPECT_TRUE(d->bPartial && !d->bChecked);
    EXPECT_TRUE(model.root()->bPartial);
    QStringList result;
    model.collectResult(QString(), &result);
    // A partial folder contributes its marked file, not its own path.
    EXPECT_EQ(result, QStringList({fixture.dataPath(QStringLiteral("d/a.txt"))}));
    model.setItemState(rowOf(QStringLiteral("d/b.txt")), true);
    EXPECT_EQ(model.marks().getChildrenState(d), CCheckMarks::kAll);
    // Unmarking the folder has to clear both files below it and the partial state of everything
    // above.
    model.setItemState(rowOf(QStringLiteral("d")), false);
    result.clear();
    model.collectResult(QString(), &result);
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(model.root()->bPartial || model.root()->bChecked);
}

// A listing, first or refreshed, leaves out what the picker can neither open nor
// read; a root-level item is what the disk holds.
TEST_F(FolderTreeModelTest, OneEntryClassifierForListingsAndRootItems)
{
    fixture.makeTree({"full/", "full/x.txt", "empty/", "a.txt", "a.md"});
    // A fifo is neither a regular file nor a folder, so it has no node type in either pass.
    ASSERT_EQ(mkfifo(QFile::encodeName(fixture.dataPath(QStringLiteral("pipe"))).constData(), 0644), 0);
    ListingRules rules;
    rules.bSuffixFilter = true;
    rules.listSuffixFilter = QStringList({QStringLiteral("txt")});
    struct Case
    {
        const char* entry;
        ENUM_NODE_TYPE first; // NODE_UNSET: skipped
        ENUM_NODE_TYPE rootItem;
    };
    for (const Case& c : {Case{"full", NODE_DIR, NODE_DIR}, Case{"empty", NODE_EMPTY_DIR, NODE_EMPTY_DIR},
                          Case{"a.txt", NODE_FILE, NODE_FILE}, Case{"a.md", NODE_UNSET, NODE_FILE},
                          Case{"pipe", NODE_UNSET, NODE_UNSET}}) {
        SCOPED_TRACE(c.entry);
        const QFileInfo info(fixture.dataPath(QString::fromLatin1(c.entry)));
        bool skip = false;
        const ENUM_NODE_TYPE first =
            folvane::classifyEntry(info, folvane::EntryPass::FirstListing, rules, &skip);
        // An unset type in the table stands for "left out": a.md fails the suffix filter, the fifo
        // is not listable.
        EXPECT_EQ(skip, c.first == NODE_UNSET);
        if (!skip) {
            EXPECT_EQ(first, c.first);
        }
        // The same rules are passed, yet a.md is a file here: the suffix filter does not apply to
        // root items. After a.md and pipe, skip is still true from the first call, so this call
        // must write false itself.
        EXPECT_EQ(folvane::classifyEntry(info, folvane::EntryPass::RootItem, rules, &skip), c.rootItem);
        EXPECT_FALSE(skip);
    }
}

// A job takes the folder off the live tree and leaves it alone until it is spliced in.
TEST_F(FolderTreeModelTest, AJobWorksOnDataOfItsOwn)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.txt"});
    model.buildRootItems();
    expand(QStringLiteral("."));
    expand(QStringLiteral("d"));
    model.setItemState(rowOf(QStringLiteral("d/a.txt")), true);
    model.openOrClose(rowOf(QStringLiteral("d")), false);
    // Added while d is collapsed, so its records know two files and the disk holds three.
    fixture.touch(QStringLiteral("d/c.txt"));
    TreeNode* d = model.rowNode(rowOf(QStringLiteral("d")));
    // openOrClose leaves this flag set during a load; the job is built by hand here, so the test
    // sets it.
    d->bExpanded = true;

    // Declared before the job, which works with a pointer to it.
    std::atomic<bool> stop{false};
    CFolderLoadJob::Inputs inputs;
    inputs.rules = model.rules();
    inputs.measure.setFont(QFont());
    inputs.pStop = &stop;
    CFolderLoadJob job(d, std::move(inputs));
    ASSERT_TRUE(job.isRefresh());
    // The records went with the job: nothing below d is reachable from the live tree.
    EXPECT_FALSE(d->pChildren);
    EXPECT_FALSE(d->pRecord->pChildren);
    EXPECT_FALSE(d->pRecord->pEntries);
    // Compares node pointers, so even a node replaced by an equal one would show.
    const std::vector<TreeNode*> before = model.rows();
    job.run();
    EXPECT_FALSE(d->pChildren);
    EXPECT_FALSE(d->pRecord->pChildren);
    EXPECT_EQ(model.rows(), before);
    ASSERT_EQ(job.rows().size(), 3u);
    RootLists roots;
    job.spliceInto(d, &roots);
    ASSERT_TRUE(d->pChildren);
    EXPECT_EQ(d->pChildren->size(), 3u);
    // The nodes were made away from the live tree, so splicing must leave them pointing to the
    // live d.
    for (const std::unique_ptr<TreeNode>& child : *d->pChildren) {
        EXPECT_EQ(child->pParent, d);
    }
    EXPECT_EQ(d->pRecord->pChildren->size(), 3u);
    EXPECT_TRUE(d->pRecord->pChildren->front()->bChecked); // a.txt kept its mark
    EXPECT_TRUE(d->bPartial);
}

TEST_F(FolderTreeModelTest, ABackgroundLoadChangesNothingUntilItIsFinished)
{
    // With "." and ".." this makes 152 entries, above the hundred that are still listed inline.
    for (int i = 0; i < 150; ++i) {
        fixture.touch(QStringLiteral("big/f%1.txt").arg(i, 3, 10, QLatin1Char('0')));
    }
    model.buildRootItems();
    expand(QStringLiteral("."));
    const std::vector<TreeNode*> before = model.rows();
    TreeNode* big = model.rowNode(rowOf(QStringLiteral("big")));
    ASSERT_EQ(model.openOrClose(rowOf(QStringLiteral("big")), true), CFolderTreeModel::Expansion::Background);
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.loadingNode(), big);
    ASSERT_TRUE(waitReported());
    // Reported, but not yet taken in: the live tree is as it was.
    EXPECT_EQ(model.rows(), before);
    EXPECT_FALSE(big->pChildren);
    EXPECT_FALSE(big->bLoaded);
    ASSERT_TRUE(model.finishLoad());
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(big->bLoaded && big->pRecord->bLoaded);
    EXPECT_EQ(big->pChildren->size(), 150u);
    EXPECT_EQ(model.rows().size(), before.size() + 150);
    EXPECT_FALSE(model.finishLoad()); // a second report is stale
}

TEST_F(FolderTreeModelTest, AStoppedLoadKeepsWhatItListed)
{
    // Each sub-folder holds a file and needs its own emptiness test, which keeps the loader busy
    // when the stop comes.
    for (int i = 0; i < 1500; ++i) {
        fixture.touch(QStringLiteral("big/s%1/x.txt").arg(i, 4, 10, QLatin1Char('0')));
    }
    model.buildRootItems();
    expand(QStringLiteral("."));
    TreeNode* big = model.rowNode(rowOf(QStringLiteral("big")));
    ASSERT_EQ(model.openOrClose(rowOf(QStringLiteral("big")), true), CFolderTreeModel::Expansion::Background);
    model.stopLoad();
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.stopRequested());
    // stopLoad returns with the thread already gone, so the tree can be read without waiting.
    EXPECT_EQ(model.loader().thread(), nullptr);
    EXPECT_FALSE(big->bLoaded);
    ASSERT_TRUE(big->pChildren);
    // Every child made has its row, right below the folder.
    EXPECT_EQ(rowsBelowData().size(), 1 + big->pChildren->size());
    // How far the listing got depends on timing, so there is just an upper bound.
    EXPECT_LE(big->pChildren->size(), 1500u);
}

} // namespace

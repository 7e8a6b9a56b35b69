// Expanding and collapsing folders: the listing order, hidden entries, the
// choice between inline and background listing, the loader thread and its
// loading state, stopping it, and folders that misbehave on disk.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/indexcheckbutton.h"
#include "folvane_ui/cfvtipsdialog.h"
#include "folvane_ui/rowmeasure.h"
#include "folvane_ui/rowwidthbound.h"
#include "pickerfixture.h"
#include "unprivileged.h"

namespace {

// The kernel ids of this process's threads.
std::set<int> threadIds()
{
    std::set<int> ids;
    const QStringList names =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        ids.insert(name.toInt());
    }
    return ids;
}

bool anyAlive(const std::set<int>& ids)
{
    for (int id : ids) {
        if (QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(id))) {
            return true;
        }
    }
    return false;
}

class LoadingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(fixture.valid()); }

    void open(int showFiles = 1, int checkMode = CHECK_ALL)
    {
        dialog = fixture.makeDialog(showFiles, checkMode);
        script = std::make_unique<PickerScript>(fixture, *dialog);
    }
    CFolvaneTreeProbe& probe() { return script->probe(); }
    void run(const QString& text) { script->run(text); }

    // n files named f000.txt ... below a folder of Data.
    void files(const QString& folder, int n, const QString& prefix = QStringLiteral("f"))
    {
        QDir().mkpath(fixture.dataPath(folder));
        for (int i = 0; i < n; ++i) {
            fixture.touch(QStringLiteral("%1/%2%3.txt").arg(folder, prefix).arg(i, 5, 10, QLatin1Char('0')));
        }
    }
    // n sub-folders holding a file each, so that every one needs an emptiness listing.
    void folders(const QString& folder, int n)
    {
        for (int i = 0; i < n; ++i) {
            fixture.touch(QStringLiteral("%1/s%2/x.txt").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        }
    }

    bool allControlsEnabled()
    {
        for (CFolvaneItem* item : probe().items()) {
            if (item->isItemDisabled()) {
                return false;
            }
        }
        CIndexCheckButton* box = probe().operBar()->findChild<CIndexCheckButton*>();
        if (box == nullptr || !box->isEnabled()) {
            return false;
        }
        for (CCommonButton* button : probe().operBar()->findChildren<CCommonButton*>()) {
            if (button->state() == CCommonButton::STATE_DISABLED) {
                return false;
            }
        }
        return true;
    }
    bool allControlsDisabled()
    {
        for (CFolvaneItem* item : probe().items()) {
            if (!item->isItemDisabled()) {
                return false;
            }
        }
        CIndexCheckButton* box = probe().operBar()->findChild<CIndexCheckButton*>();
        if (box == nullptr || box->isEnabled()) {
            return false;
        }
        const QList<CCommonButton*> buttons = probe().operBar()->findChildren<CCommonButton*>();
        for (CCommonButton* button : buttons) {
            if (button->state() != CCommonButton::STATE_DISABLED) {
                return false;
            }
        }
        return buttons.size() == 2;
    }
    int loadingItems()
    {
        int n = 0;
        for (CFolvaneItem* item : probe().items()) {
            n += item->isLoading() ? 1 : 0;
        }
        return n;
    }

    PickerFixture fixture;
    std::unique_ptr<CFolvaneWidget> dialog;
    std::unique_ptr<PickerScript> script;
};

TEST_F(LoadingTest, ChildrenStandInAscendingCaseSensitiveOrder)
{
    fixture.makeTree({"Zeta/", "Zeta/z.txt", "alpha/", "beta.txt", "Alpha.txt"});
    open();
    run(R"(
        expand .
        rows Alpha.txt Zeta alpha beta.txt
        type Zeta:dir alpha:empty beta.txt:file
    )");
    TreeNode* data = script->node(QStringLiteral("."));
    ASSERT_NE(data, nullptr);
    QStringList nodes, records;
    for (const auto& child : *data->pChildren) {
        nodes << child->strName;
        EXPECT_EQ(child->nDepth, 2);
        EXPECT_EQ(child->pParent, data);
    }
    for (const auto& child : *data->pRecord->pChildren) {
        records << child->strName;
    }
    EXPECT_EQ(nodes, QStringList({"Alpha.txt", "Zeta", "alpha", "beta.txt"}));
    EXPECT_EQ(records, nodes);
    EXPECT_TRUE(data->bLoaded && data->pRecord->bLoaded && data->bExpanded && data->pRecord->bExpanded);
    EXPECT_EQ(probe().contentHeight(), static_cast<int>(probe().rows().size()) * 22);
    // The root level keeps its order around the new rows: Computer, Data, its rows, the Desktop.
    EXPECT_EQ(probe().rows().front(), probe().root());
    EXPECT_EQ(probe().rows().back()->strPath, script->absolute(QStringLiteral("~")));
}

TEST_F(LoadingTest, FoldersOnlyAndSuffixFilter)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.TXT", "d/c.md", "d/s/", "d/s/only.md"});
    dialog = std::make_unique<CFolvaneWidget>(1, CHECK_ALL);
    dialog->setSuffixFilter({QStringLiteral("txt")});
    script = std::make_unique<PickerScript>(fixture, *dialog);
    probe().initRoots();
    run(R"(
        expand .
        expand d
        rows d d/a.txt d/s
        type d/s:empty
    )");
    open(0);
    run(R"(
        expand .
        rows d
        expand d
        rows d d/s
    )");
}

TEST_F(LoadingTest, HiddenEntriesGetNodesAndRecordsButNoRows)
{
    fixture.makeTree({".h/", ".h/x.txt", ".f.txt", "v.txt"});
    open();
    run(R"(
        expand .
        rows v.txt
        hidden on
        rows .f.txt .h v.txt
        hidden off
        rows v.txt
    )");
    const TreeNode* hidden = script->node(QStringLiteral(".h"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->bHidden);
    EXPECT_TRUE(hidden->pRecord->bHidden);
    EXPECT_EQ(hidden->eType, NODE_DIR);
    EXPECT_EQ(probe().rowOf(hidden->strPath), -1);
}

TEST_F(LoadingTest, OneHundredEntriesInlineOneHundredAndOneInTheBackground)
{
    files(QStringLiteral("f100"), 98); // with "." and "..": 100 entries
    files(QStringLiteral("f101"), 99);
    open();
    run("expand .");
    const int row100 = probe().rowOf(fixture.dataPath(QStringLiteral("f100")));
    probe().openOrClose(true, row100, 2);
    EXPECT_EQ(probe().entryCount(), 100);
    EXPECT_FALSE(probe().loading());
    EXPECT_EQ(probe().loadThread(), nullptr);
    EXPECT_EQ(script->rowsBelowData().size(), 98 + 2);
    EXPECT_TRUE(script->node(QStringLiteral("f100"))->bLoaded);

    const int row101 = probe().rowOf(fixture.dataPath(QStringLiteral("f101")));
    TreeNode* node101 = probe().rows()[static_cast<std::size_t>(row101)];
    TreeNode* data = script->node(QStringLiteral("."));
    const std::size_t rowsBefore = probe().rows().size();
    probe().openOrClose(true, row101, 3);
    EXPECT_EQ(probe().entryCount(), 101);
    // Until the loader reports, the dialog is in its loading state.
    EXPECT_TRUE(probe().loading());
    EXPECT_EQ(probe().loadingNode(), node101);
    EXPECT_TRUE(node101->bExpanded);
    EXPECT_FALSE(node101->bLoaded);
    EXPECT_EQ(probe().loadingItemIndex(), 3);
    EXPECT_TRUE(probe().items()[3]->isLoading());
    EXPECT_EQ(loadingItems(), 1);
    EXPECT_TRUE(allControlsDisabled());
    // Clicks that reach the dialog meanwhile change nothing (the rows belong to the loader now).
    probe().setItemState(true, 1);
    probe().showHidden(true);
    EXPECT_FALSE(data->bChecked);
    EXPECT_FALSE(probe().showHiddenFlag());

    ASSERT_TRUE(probe().waitLoaded());
    EXPECT_TRUE(node101->bLoaded && node101->pRecord->bLoaded);
    EXPECT_EQ(probe().loadingNode(), nullptr);
    EXPECT_EQ(loadingItems(), 0);
    EXPECT_TRUE(allControlsEnabled());
    EXPECT_EQ(probe().loadThread()->GetState(), 2);
    EXPECT_EQ(script->rowsBelowData().size(), 98 + 2 + 99);
    EXPECT_EQ(probe().contentHeight(), static_cast<int>(probe().rows().size()) * 22);
    EXPECT_EQ(probe().rows().size(), rowsBefore + 99);
}

TEST_F(LoadingTest, WhatGoesToTheLoaderThread)
{
    fixture.makeTree({"tsclient-d/", "tsclient-d/a.txt", "TSCLIENT/", "TSCLIENT/a.txt", "System32/"});
    files(QStringLiteral("System32"), 120);
    files(QStringLiteral("big"), 60);
    files(QStringLiteral("big/s"), 50);
    open();
    run("expand .");
    struct Case
    {
        const char* folder;
        bool background;
    };
    for (const Case& c : {Case{"tsclient-d", true}, Case{"TSCLIENT", false}, Case{"System32", true}}) {
        SCOPED_TRACE(c.folder);
        probe().openOrClose(true, probe().rowOf(fixture.dataPath(QString::fromLatin1(c.folder))));
        EXPECT_EQ(probe().loading(), c.background);
        ASSERT_TRUE(probe().waitLoaded());
        EXPECT_TRUE(script->node(QString::fromLatin1(c.folder))->bLoaded);
    }
    EXPECT_EQ(script->node(QStringLiteral("System32"))->pChildren->size(), 120u);

    // A loaded folder whose expanded records hold more than 100 records.
    run(R"(
        expand big
        expand big/s
        collapse big
    )");
    TreeNode* big = script->node(QStringLiteral("big"));
    EXPECT_TRUE(probe().countLoadedItems(big->pRecord)); // 61 + 50
    probe().openOrClose(true, probe().rowOf(big->strPath));
    EXPECT_TRUE(probe().loading());
    ASSERT_TRUE(probe().waitLoaded());
    QStringList want;
    for (int i = 0; i < 60; ++i) {
        want << QStringLiteral("big/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    }
    want << QStringLiteral("big/s");
    for (int i = 0; i < 50; ++i) {
        want << QStringLiteral("big/s/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
    }
    QStringList got;
    for (const QString& row : script->rowsBelowData()) {
        if (row.startsWith(QLatin1String("big/"))) {
            got << row;
        }
    }
    EXPECT_EQ(got, want);
}

TEST_F(LoadingTest, LoadedRecordCountLimit)
{
    open();
    struct Case
    {
        int direct, nested;
        bool nestedExpanded, more;
    };
    for (const Case& c : {Case{100, 0, false, false}, Case{101, 0, false, true}, Case{50, 50, true, false},
                          Case{50, 51, true, true}, Case{50, 500, false, false}}) {
        TreeRecord folder;
        folder.pChildren = std::make_unique<TreeRecordList>();
        for (int i = 0; i < c.direct; ++i) {
            folder.pChildren->push_back(std::make_unique<TreeRecord>());
        }
        if (c.nested > 0) {
            // The last direct record holds the nested ones.
            TreeRecord* last = folder.pChildren->back().get();
            last->bExpanded = c.nestedExpanded;
            last->pChildren = std::make_unique<TreeRecordList>();
            for (int i = 0; i < c.nested; ++i) {
                last->pChildren->push_back(std::make_unique<TreeRecord>());
            }
        }
        EXPECT_EQ(probe().countLoadedItems(&folder), c.more) << c.direct << "+" << c.nested;
    }
    EXPECT_FALSE(probe().countLoadedItems(nullptr));
}

// A click on the expander of a folder that was listed and has vanished since:
// the row widget is bound again and shows a folder with nothing to list.
TEST_F(LoadingTest, TheExpanderOfAVanishedFolderGoesAtOnce)
{
    fixture.makeTree({"d/", "d/s/", "d/s/x.txt", "e/"});
    open();
    run(R"(
        expand .
        expand d
        collapse d
        rm d
    )");
    const int row = probe().rowOf(fixture.dataPath(QStringLiteral("d")));
    ASSERT_GT(row, 0);
    CFolvaneItem* item = probe().items()[static_cast<std::size_t>(row)];
    ASSERT_EQ(item->row(), row);
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->expandRect().center());
    EXPECT_FALSE(item->isExpanded()); // the widget shows the node again, not its own toggled copy
    run(R"(
        type d:empty
        rows d e
    )");
    // A second click lands on a row without an expander: nothing changes.
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, item->expandRect().center());
    EXPECT_FALSE(item->isExpanded());
    run("rows d e");
}

TEST_F(LoadingTest, AFolderDeletedBeforeItIsExpanded)
{
    fixture.makeTree({"d/", "d/a.txt", "e/", "e/b.txt"});
    open();
    run(R"(
        expand .
        rm d
        expand d
        type d:empty
        rows d e
    )");
    const TreeNode* d = script->node(QStringLiteral("d"));
    EXPECT_EQ(d->pRecord->eType, NODE_EMPTY_DIR); // node and record alike, as a refresh types it
    EXPECT_FALSE(d->bExpanded);
    EXPECT_FALSE(d->pChildren);
    // Gone between the emptiness test and the listing: nothing is made, the row stays expanded.
    TreeNode* e = script->node(QStringLiteral("e"));
    fixture.remove(QStringLiteral("e"));
    probe().loadChildren(e);
    EXPECT_FALSE(e->pChildren);
    EXPECT_FALSE(e->pRecord->pEntries);
}

TEST_F(LoadingTest, ListingsThatHoldNothingAndNothingListable)
{
    fixture.makeTree({"empty/", "unlisted/", "unlisted/a.md"});
    dialog = std::make_unique<CFolvaneWidget>(1, CHECK_ALL);
    dialog->setSuffixFilter({QStringLiteral("txt")});
    script = std::make_unique<PickerScript>(fixture, *dialog);
    probe().initRoots();
    run("expand .");
    TreeNode* empty = script->node(QStringLiteral("empty"));
    probe().loadChildren(empty);
    EXPECT_FALSE(empty->pChildren); // only "." and ".."
    EXPECT_FALSE(empty->pRecord->pChildren);
    EXPECT_FALSE(empty->pRecord->pEntries);
    TreeNode* unlisted = script->node(QStringLiteral("unlisted"));
    probe().loadChildren(unlisted);
    ASSERT_TRUE(unlisted->pChildren); // entries, none listable
    EXPECT_TRUE(unlisted->pChildren->empty());
    ASSERT_TRUE(unlisted->pRecord->pChildren);
    EXPECT_TRUE(unlisted->pRecord->pChildren->empty());
    EXPECT_EQ(unlisted->pRecord->pEntries->entries().size(), 3u);
}

TEST_F(LoadingTest, CollapsingRemovesTheSubtreeRowsAndKeepsTheRecords)
{
    fixture.makeTree({"d/", "d/a.txt", "d/s/", "d/s/b.txt", "d/s/t/", "d/s/t/c.txt", "e.txt"});
    open();
    run(R"(
        expand .
        expand d
        expand d/s
        expand d/s/t
        check d/a.txt
        check d/s/t/c.txt
        rows d d/a.txt d/s d/s/b.txt d/s/t d/s/t/c.txt e.txt
        collapse d
        rows d e.txt
        marks d:p d/a.txt:x d/s:p d/s/t/c.txt:x
        expand d
        rows d d/a.txt d/s d/s/b.txt d/s/t d/s/t/c.txt e.txt
        marks d:p d/a.txt:x d/s:p d/s/b.txt:- d/s/t:p d/s/t/c.txt:x
        ok d/a.txt d/s/t/c.txt
    )");
    TreeNode* d = script->node(QStringLiteral("d"));
    probe().collapse(d);
    EXPECT_FALSE(d->pChildren);
    EXPECT_EQ(d->pRecord->pChildren->size(), 2u);
    EXPECT_TRUE(d->pRecord->pChildren->back()->bExpanded); // s keeps its expansion
}

TEST_F(LoadingTest, CollapsingAFolderOfHiddenChildrenFreesThem)
{
    fixture.makeTree({"h/", "h/.x/", "h/.x/y.txt", "v.txt"});
    open();
    run(R"(
        hidden on
        expand .
        expand h
        expand h/.x
        rows h h/.x h/.x/y.txt v.txt
        hidden off
        rows h v.txt
        collapse h
        rows h v.txt
    )");
    TreeNode* h = script->node(QStringLiteral("h"));
    EXPECT_FALSE(h->pChildren); // freed, although no row showed them
    for (const TreeNode* row : probe().rows()) {
        EXPECT_FALSE(row->strPath.contains(QStringLiteral("/.x")));
    }
    // Its records kept the hidden folder's expansion.
    run(R"(
        hidden on
        expand h
        rows h h/.x h/.x/y.txt v.txt
    )");
}

TEST_F(LoadingTest, TheComputerRootCollapsesAndExpands)
{
    fixture.makeTree({"d/", "d/a.txt"});
    open();
    run(R"(
        expand .
        expand d
    )");
    const QStringList before = [&] {
        QStringList paths;
        for (const TreeNode* row : probe().rows())
            paths << row->strPath;
        return paths;
    }();
    probe().openOrClose(false, 0);
    EXPECT_EQ(probe().rows().size(), 1u);
    EXPECT_FALSE(probe().root()->pChildren);
    probe().openOrClose(true, 0); // Computer is no folder, but never "empty"
    QStringList after;
    for (const TreeNode* row : probe().rows()) {
        after << row->strPath;
    }
    EXPECT_EQ(after, before);
    EXPECT_NE(probe().root()->eType, NODE_EMPTY_DIR);
}

// With more than 100 loaded records below it, Computer itself is refreshed on
// the loader thread, root level enumeration included.
TEST_F(LoadingTest, TheComputerRootRefreshesOnTheLoaderThread)
{
    files(QStringLiteral("many"), 150);
    open();
    run(R"(
        expand .
        expand many
        check many/f00007.txt
    )");
    const QStringList before = script->rowsBelowData();
    QDir().mkpath(fixture.path(QStringLiteral("second")));
    fixture.describeComputer(
        {{QStringLiteral("Second"), fixture.path("second")}, {QStringLiteral("Data"), fixture.data()}});
    probe().openOrClose(false, 0);
    probe().openOrClose(true, 0);
    EXPECT_TRUE(probe().loading());
    ASSERT_TRUE(probe().waitLoaded());
    EXPECT_EQ(script->rowsBelowData(), before);
    EXPECT_EQ(probe().rows()[1]->strPath, fixture.path("second"));
    run(R"(
        marks /:p .:p many:p many/f00007.txt:x many/f00008.txt:-
        ok many/f00007.txt
    )");
}

// The stop request ends a listing before its next entry, and what was made stays.
TEST_F(LoadingTest, AStopRequestEndsAListing)
{
    files(QStringLiteral("d"), 5);
    open();
    run("expand .");
    TreeNode* d = script->node(QStringLiteral("d"));
    probe().requestStop();
    probe().loadChildren(d);
    ASSERT_TRUE(d->pChildren);
    EXPECT_TRUE(d->pChildren->empty());
    EXPECT_EQ(d->pRecord->pEntries->entries().size(), 7u);
}

TEST_F(LoadingTest, TheHostStopsABackgroundLoad)
{
    folders(QStringLiteral("big"), 3000);
    open();
    run("expand .");
    TreeNode* big = script->node(QStringLiteral("big"));
    QPointer<CFolvaneWidget> guard(dialog.get());
    int result = -1;
    bool wasLoading = false;
    QTimer::singleShot(0, [&] {
        probe().openOrClose(true, probe().rowOf(big->strPath), 1);
        wasLoading = probe().loading();
        dialog->closeFromHost(); // returns once the loader thread has ended
    });
    result = dialog->exec();
    EXPECT_TRUE(wasLoading);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(probe().loading());
    EXPECT_EQ(probe().loadThread(), nullptr);
    EXPECT_EQ(loadingItems(), 0);
    EXPECT_TRUE(allControlsEnabled());
    EXPECT_TRUE(probe().stopRequested());
    // No report follows, even when the loader had finished before the stop.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(big->bLoaded);
    EXPECT_TRUE(big->bExpanded);
    ASSERT_TRUE(big->pChildren);
    EXPECT_LE(big->pChildren->size(), 3000u); // whatever was made before the stop stays
    EXPECT_FALSE(guard.isNull());
}

// "Show hidden items" tests every shown folder row again: up to 100 inline, more
// on the loader thread under the loading state, and the tree waits for the answers.
TEST_F(LoadingTest, ShowingHiddenItemsTestsManyFolderRowsOnTheLoaderThread)
{
    // Data, the folder and the Desktop (a hidden row while its folder is missing) are
    // folder rows too: 97 sub-folders make 100 tests, 98 make 101.
    for (const int n : {97, 98}) {
        SCOPED_TRACE(n);
        const QString folder = QStringLiteral("d%1").arg(n);
        QDir(fixture.dataPath(QStringLiteral("d%1").arg(n - 1))).removeRecursively();
        // Each sub-folder holds only a hidden folder: empty until hidden items are shown.
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(QDir().mkpath(
                fixture.dataPath(QStringLiteral("%1/s%2/.h").arg(folder).arg(i, 3, 10, QLatin1Char('0')))));
        }
        open();
        run("expand .\nexpand " + folder);
        const QString first = folder + QStringLiteral("/s000");
        const QString last = folder + QStringLiteral("/s%1").arg(n - 1, 3, 10, QLatin1Char('0'));
        run("type " + first + ":empty " + last + ":empty");
        TreeNode* sub = script->node(first);
        const std::size_t rows = probe().rows().size();

        probe().showHidden(true);
        EXPECT_TRUE(probe().showHiddenFlag());
        const bool background = n == 98;
        EXPECT_EQ(probe().loading(), background);
        if (background) {
            EXPECT_EQ(probe().loadingNode(), probe().root());
            EXPECT_TRUE(allControlsDisabled());
            EXPECT_EQ(loadingItems(), 1);
            EXPECT_EQ(sub->eType, NODE_EMPTY_DIR); // nothing applied before the tests are in
            // Clicks that reach the dialog meanwhile change nothing.
            probe().setItemState(true, 1);
            EXPECT_FALSE(script->node(QStringLiteral("."))->bChecked);
            ASSERT_TRUE(probe().waitLoaded());
        }
        EXPECT_FALSE(probe().loading());
        EXPECT_EQ(loadingItems(), 0);
        EXPECT_TRUE(allControlsEnabled());
        run("type " + first + ":dir " + last + ":dir " + folder + ":dir");
        EXPECT_EQ(probe().rows().size(), rows);
        EXPECT_EQ(probe().contentHeight(), static_cast<int>(rows) * 22);

        run("hidden off\ntype " + first + ":empty " + last + ":empty");
        EXPECT_FALSE(probe().showHiddenFlag());
        EXPECT_TRUE(allControlsEnabled());
    }
}

// An emptiness test on the GUI thread reads at most its budget of entries: a
// sub-folder just over it of entries that are not shown (hidden files while
// hidden items are hidden, or files without files) is tested on the loader
// thread under the loading state, at its first listing, at every refresh and
// after "Show hidden items"; its row takes its kind when the answer comes.
TEST_F(LoadingTest, AChildFolderTestThatDoesNotDecideInTimeEndsOnTheLoaderThread)
{
    const int over = folvane::kGuiTestBudget + 16;
    struct Case
    {
        int showFiles;
        const char* prefix;
    };
    for (const Case c : {Case{1, ".h"}, Case{0, "f"}}) {
        SCOPED_TRACE(c.showFiles);
        QDir(fixture.dataPath(QStringLiteral("d"))).removeRecursively();
        files(QStringLiteral("d/heavy"), over, QLatin1String(c.prefix));
        fixture.makeTree({"d/small/s/"});
        open(c.showFiles);
        run("expand .");
        const int row = probe().rowOf(fixture.dataPath(QStringLiteral("d")));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first listing" : "refresh");
            probe().openOrClose(true, row);
            // The rows are there at once; the heavy one has no expander until its answer.
            EXPECT_TRUE(probe().loading());
            EXPECT_EQ(probe().loadingNode(), script->node(QStringLiteral("d")));
            EXPECT_TRUE(allControlsDisabled());
            EXPECT_EQ(loadingItems(), 1);
            run("rows d d/heavy d/small\ntype d/heavy:empty d/small:dir");
            ASSERT_TRUE(probe().waitLoaded());
            EXPECT_TRUE(allControlsEnabled());
            EXPECT_EQ(loadingItems(), 0);
            run("rows d d/heavy d/small\ntype d/heavy:empty d/small:dir\ncollapse d");
        }
        run("expand d");
        for (const bool show : {true, false}) {
            SCOPED_TRACE(show);
            probe().showHidden(show);
            // Hidden files shown are listable at once; files without files never are.
            EXPECT_EQ(probe().loading(), !show || c.showFiles == 0);
            ASSERT_TRUE(probe().waitLoaded());
            run(QStringLiteral("type d/heavy:%1").arg(show && c.showFiles == 1 ? "dir" : "empty"));
        }
        // A listable entry among them: the row has its expander once the answer is in.
        fixture.makeTree({"d/heavy/z/"});
        run("collapse d\nexpand d\ntype d/heavy:dir");
        EXPECT_TRUE(allControlsEnabled());
    }
}

// Expanding a folder whose own test does not decide in time: the loader thread
// ends the test, then lists the folder, or leaves its row without an expander.
TEST_F(LoadingTest, AFolderWhoseOwnTestDoesNotDecideInTimeLoadsInTheBackground)
{
    const int over = folvane::kGuiTestBudget + 16;
    files(QStringLiteral("d/e"), over, QStringLiteral(".h"));
    files(QStringLiteral("d/f"), over, QStringLiteral(".h"));
    fixture.touch(QStringLiteral("d/f/a.txt"));
    open();
    run("expand .\nexpand d\ntype d/e:empty d/f:dir");
    TreeNode* e = script->node(QStringLiteral("d/e"));
    e->eType = NODE_DIR; // as a row that had entries when it was tested
    probe().openOrClose(true, probe().rowOf(e->strPath));
    EXPECT_TRUE(probe().loading());
    EXPECT_TRUE(allControlsDisabled());
    ASSERT_TRUE(probe().waitLoaded());
    run("type d/e:empty\nrows d d/e d/f");
    EXPECT_FALSE(e->bExpanded || e->pRecord->bExpanded || e->bLoaded);
    EXPECT_TRUE(allControlsEnabled());

    // One file shown among the hidden ones: more than a hundred entries to list.
    probe().openOrClose(true, probe().rowOf(fixture.dataPath(QStringLiteral("d/f"))));
    EXPECT_TRUE(probe().loading());
    ASSERT_TRUE(probe().waitLoaded());
    run("rows d d/e d/f d/f/a.txt\ntype d/f:dir");
    TreeNode* f = script->node(QStringLiteral("d/f"));
    EXPECT_TRUE(f->bExpanded && f->bLoaded);
    EXPECT_EQ(f->pRecord->pChildren->size(), static_cast<std::size_t>(over + 1)); // hidden ones too
}

// The host ends the dialog while the loader thread tests the rows: nothing is applied.
TEST_F(LoadingTest, TheHostStopsTheTestsOfShowHiddenItems)
{
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(
            QDir().mkpath(fixture.dataPath(QStringLiteral("d/s%1/.h").arg(i, 3, 10, QLatin1Char('0')))));
    }
    open();
    run("expand .\nexpand d");
    TreeNode* sub = script->node(QStringLiteral("d/s000"));
    probe().showHidden(true);
    ASSERT_TRUE(probe().loading());
    dialog->closeFromHost(); // returns once the loader thread has ended
    EXPECT_FALSE(probe().loading());
    EXPECT_EQ(probe().loadThread(), nullptr);
    EXPECT_EQ(loadingItems(), 0);
    EXPECT_TRUE(allControlsEnabled());
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(sub->eType, NODE_EMPTY_DIR);
}

TEST_F(LoadingTest, DestroyingADialogWhileItLoads)
{
    folders(QStringLiteral("big"), 2000);
    open();
    run("expand .");
    // A sanitizer's runtime starts a thread of its own with the process's first one; a thread
    // started and joined here first keeps that one from being taken for the loader.
    std::thread([] {}).join();
    const std::set<int> before = threadIds();
    probe().openOrClose(true, probe().rowOf(fixture.dataPath(QStringLiteral("big"))));
    EXPECT_TRUE(probe().loading());
    // The thread that came with the load: the loader, which lists far longer than this takes.
    std::set<int> loader;
    for (int id : threadIds()) {
        if (before.count(id) == 0) {
            loader.insert(id);
        }
    }
    ASSERT_FALSE(loader.empty()) << "the loader thread was not seen";
    script.reset();
    dialog.reset(); // sets the stop request, waits for the thread, frees the trees
    // The join returns once the loader's body has returned; its exit takes a moment more.
    QElapsedTimer exit;
    exit.start();
    while (anyAlive(loader) && exit.elapsed() < 2000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(anyAlive(loader));
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The rows a folder gets, worked out the way QDir and QFileInfo answer: its
// listing in descending names, what is listable, and each folder's emptiness.
struct ReferenceRow
{
    QString name;
    ENUM_NODE_TYPE type;
    bool hidden;
};

bool referenceIsEmpty(const QString& path, bool showHidden)
{
    if (QFileInfo(path).isSymLink() || !QDir(path).exists()) {
        return true;
    }
    QDir::Filters filters = QDir::Dirs | QDir::Files;
    if (showHidden) {
        filters |= QDir::Hidden;
    }
    for (const QFileInfo& entry : QDir(path).entryInfoList(filters)) {
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String("..")) {
            continue;
        }
        if ((entry.isDir() && entry.isExecutable()) || (entry.isFile() && entry.isReadable())) {
            return false;
        }
    }
    return true;
}

std::vector<ReferenceRow> referenceRows(const QString& path, bool showHidden)
{
    QDir dir(path);
    dir.setSorting(QDir::Name | QDir::Reversed);
    std::vector<ReferenceRow> rows;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden, QDir::NoSort)) {
        if (entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String("..") ||
            (entry.isHidden() && !showHidden)) {
            continue;
        }
        if (entry.isDir() && entry.isExecutable()) {
            rows.push_back({entry.fileName(),
                            referenceIsEmpty(entry.filePath(), showHidden) ? NODE_EMPTY_DIR : NODE_DIR,
                            entry.isHidden()});
        } else if (entry.isFile() && entry.isReadable()) {
            rows.push_back({entry.fileName(), NODE_FILE, entry.isHidden()});
        }
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Every kind of entry, listed first, after a refresh of the unchanged folder, and
// after one that changed: the same rows, kinds and hidden flags as QDir and QFileInfo give.
TEST_F(LoadingTest, RowsAreThoseThatQDirAndQFileInfoGive)
{
    fixture.makeTree({"d/", "d/file.txt", "d/Upper.txt", "d/folder/", "d/folder/x.txt", "d/empty/",
                      "d/.hidden.txt", "d/.hiddendir/", "d/.hiddendir/x", "d/onlyhidden/", "d/onlyhidden/.x",
                      "d/with space.txt", "d/new\nline.txt", "d/ünïcödé/", "d/ünïcödé/ß.txt", "d/deep/",
                      "d/deep/sub/"});
    const QByteArray d = QFile::encodeName(fixture.dataPath(QStringLiteral("d")));
    ASSERT_EQ(::symlink("file.txt", (d + "/link-to-file").constData()), 0);
    ASSERT_EQ(::symlink("folder", (d + "/link-to-folder").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (d + "/link-dangling").constData()), 0);
    ASSERT_EQ(::symlink("loop-b", (d + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", (d + "/loop-b").constData()), 0);
    ASSERT_EQ(::mkfifo((d + "/fifo").constData(), 0644), 0);
    open();
    run("expand .");
    const QString folder = fixture.dataPath(QStringLiteral("d"));
    const auto compare = [&](const char* when, bool showHidden) {
        SCOPED_TRACE(when);
        const std::vector<ReferenceRow> want = referenceRows(folder, showHidden);
        const int at = probe().rowOf(folder);
        ASSERT_GE(at, 0);
        std::vector<ReferenceRow> got;
        for (std::size_t i = static_cast<std::size_t>(at) + 1; i < probe().rows().size(); ++i) {
            const TreeNode* row = probe().rows()[i];
            if (row->nDepth <= probe().rows()[static_cast<std::size_t>(at)]->nDepth) {
                break;
            }
            got.push_back({row->strName, row->eType, row->bHidden});
            EXPECT_EQ(row->strPath, folder + QLatin1Char('/') + row->strName);
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name) << i;
            EXPECT_EQ(got[i].type, want[i].type) << want[i].name.toStdString();
            EXPECT_EQ(got[i].hidden, want[i].hidden) << want[i].name.toStdString();
        }
    };
    run("expand d");
    compare("first listing", false);
    // An unchanged folder tests its sub-folders again; a changed one keeps their kinds.
    fixture.touch(QStringLiteral("d/empty/now-full.txt"));
    run("collapse d\nexpand d");
    compare("unchanged refresh", false);
    fixture.touch(QStringLiteral("d/added.txt"));
    run("collapse d\nexpand d");
    compare("changed refresh", false);
    run("hidden on");
    compare("hidden items shown", true);
    run("collapse d\nexpand d");
    compare("refresh with hidden items shown", true);
}

// A loader reports to the dialog that started it, and a later dialog clears no stop request.
TEST_F(LoadingTest, ALaterDialogNeitherTakesTheLoadNorClearsAStop)
{
    folders(QStringLiteral("big"), 1500);
    open();
    run("expand .");
    TreeNode* big = script->node(QStringLiteral("big"));
    probe().openOrClose(true, probe().rowOf(big->strPath));
    ASSERT_TRUE(probe().loading());
    std::unique_ptr<CFolvaneWidget> second = fixture.makeDialog(1, CHECK_ALL);
    CFolvaneTreeProbe secondProbe(*second);
    const std::size_t secondRows = secondProbe.rows().size();
    ASSERT_TRUE(probe().waitLoaded());
    EXPECT_TRUE(big->bLoaded);
    EXPECT_EQ(big->pChildren->size(), 1500u);
    EXPECT_FALSE(secondProbe.loading());
    EXPECT_EQ(secondProbe.rows().size(), secondRows);

    // The first dialog is closed by its host; the second one still loads in full.
    dialog->closeFromHost();
    EXPECT_TRUE(probe().stopRequested());
    std::unique_ptr<CFolvaneWidget> third = fixture.makeDialog(1, CHECK_ALL);
    EXPECT_TRUE(probe().stopRequested());
    EXPECT_FALSE(secondProbe.stopRequested());
    secondProbe.openOrClose(true, secondProbe.rowOf(fixture.data()));
    secondProbe.openOrClose(true, secondProbe.rowOf(big->strPath));
    ASSERT_TRUE(secondProbe.waitLoaded());
    EXPECT_EQ(secondProbe.rowNode(big->strPath)->pChildren->size(), 1500u);
    third.reset(); // a destroyed dialog stops no other
    EXPECT_FALSE(secondProbe.stopRequested());
}

TEST_F(LoadingTest, TheCloseButtonShowsTheHintWhileLoading)
{
    folders(QStringLiteral("big"), 2000);
    open();
    run("expand .");
    TreeNode* big = script->node(QStringLiteral("big"));
    bool hintShown = false;
    bool loadingEndedBehindHint = false;
    int result = -1;
    QTimer::singleShot(0, [&] {
        probe().openOrClose(true, probe().rowOf(big->strPath));
        ASSERT_TRUE(probe().loading());
        QTimer* poll = new QTimer(dialog.get());
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            CFVTipsDialog* tips = probe().tipsDialog();
            if (tips == nullptr || !tips->isVisible()) {
                return;
            }
            hintShown = true;
            if (!probe().loading()) {
                // The load ended inside the hint's own loop; the hint stays until closed.
                loadingEndedBehindHint = allControlsEnabled();
                poll->stop();
                tips->closewidget();
            }
        });
        poll->start(5);
        emit probe().titleBar()->sig_closed(); // runs the hint's loop until it is closed
        EXPECT_TRUE(dialog->isVisible());
        emit probe().titleBar()->sig_closed(); // idle now: closes the picker
    });
    result = dialog->exec();
    EXPECT_TRUE(hintShown);
    EXPECT_TRUE(loadingEndedBehindHint);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(big->bLoaded);
}

TEST_F(LoadingTest, LinkLoopsAndNamesThatAreNotUtf8)
{
    fixture.makeTree({"d/", "d/a.txt", "ok.txt"});
    const QByteArray data = QFile::encodeName(fixture.data());
    ASSERT_EQ(symlink(".", (data + "/loop").constData()), 0);
    ASSERT_EQ(symlink("../d", (data + "/d/up").constData()), 0);
    ASSERT_EQ(symlink("ping", (data + "/pong").constData()), 0);
    ASSERT_EQ(symlink("pong", (data + "/ping").constData()), 0);
    const QByteArray badFile = data + "/bad\xff\xfe.txt";
    const int fd = ::open(badFile.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(mkdir((data + "/dir\xff").constData(), 0755), 0);
    open();
    run(R"(
        expand .
        type loop:empty
        expand loop
        type loop:empty
        expand d
        type d/up:empty
        check ok.txt
        check d/a.txt
        collapse .
        expand .
        marks ok.txt:x d/a.txt:x
        ok d/a.txt ok.txt
    )");
    // No row for the two halves of the broken loop; nothing below the links.
    EXPECT_EQ(probe().rowOf(fixture.dataPath(QStringLiteral("ping"))), -1);
    EXPECT_EQ(probe().rowOf(fixture.dataPath(QStringLiteral("pong"))), -1);
    EXPECT_FALSE(script->node(QStringLiteral("loop"))->pChildren);
    // Qt cannot name these to remove them.
    EXPECT_EQ(unlink(badFile.constData()), 0);
    EXPECT_EQ(rmdir((data + "/dir\xff").constData()), 0);
}

TEST_F(LoadingTest, FoldersThatCannotBeRead)
{
    RunUnprivileged([this] {
        fixture.makeTree(
            {"locked/", "locked/a.txt", "xonly/", "xonly/b.txt", "later/", "later/c.txt", "v.txt"});
        const QByteArray data = QFile::encodeName(fixture.data());
        ASSERT_EQ(chmod((data + "/locked").constData(), 0), 0);
        ASSERT_EQ(chmod((data + "/xonly").constData(), 0100), 0);
        open();
        run(R"(
            expand .
            rows later v.txt xonly
            type xonly:empty
            expand later
            check later/c.txt
            collapse later
        )");
        ASSERT_EQ(chmod((data + "/later").constData(), 0), 0);
        run(R"(
            expand xonly
            type xonly:empty
            collapse .
            expand .
            rows later v.txt xonly
            type later:empty
            marks later:p later/c.txt:x
            ok later/c.txt
        )");
        ASSERT_EQ(chmod((data + "/later").constData(), 0755), 0);
        ASSERT_EQ(chmod((data + "/locked").constData(), 0755), 0);
        ASSERT_EQ(chmod((data + "/xonly").constData(), 0755), 0);
    });
}

// A folder that changes on disk while the loader thread lists it.
TEST_F(LoadingTest, FoldersFilledAndRemovedWhileTheyLoad)
{
    for (const bool removeIt : {false, true}) {
        SCOPED_TRACE(removeIt ? "removed" : "filled");
        folders(QStringLiteral("busy"), 1500);
        open();
        run("expand .");
        std::atomic<bool> go{false};
        std::thread writer([&] {
            while (!go) {
                std::this_thread::yield();
            }
            if (removeIt) {
                QDir(fixture.dataPath(QStringLiteral("busy"))).removeRecursively();
            } else {
                for (int i = 0; i < 300; ++i) {
                    QFile f(
                        fixture.dataPath(QStringLiteral("busy/new%1.txt").arg(i, 3, 10, QLatin1Char('0'))));
                    f.open(QIODevice::WriteOnly);
                }
            }
        });
        probe().openOrClose(true, probe().rowOf(fixture.dataPath(QStringLiteral("busy"))));
        go = true;
        writer.join();
        ASSERT_TRUE(probe().waitLoaded());
        // Collapsed and expanded again, the rows follow the disk.
        run("collapse busy");
        probe().openOrClose(true, probe().rowOf(fixture.dataPath(QStringLiteral("busy"))));
        ASSERT_TRUE(probe().waitLoaded());
        const TreeNode* busy = script->node(QStringLiteral("busy"));
        if (removeIt) {
            EXPECT_EQ(busy->eType, NODE_EMPTY_DIR);
            EXPECT_EQ(script->rowsBelowData(), QStringList({"busy"}));
        } else {
            EXPECT_EQ(script->rowsBelowData().size(), 1 + 1500 + 300);
        }
        if (QFileInfo::exists(fixture.dataPath(QStringLiteral("busy")))) {
            fixture.remove(QStringLiteral("busy"));
        }
    }
}

// A row is as wide as its name painted in the rows' own font, whatever font the
// dialog has: a larger dialog font never leaves blank at the right end.
TEST_F(LoadingTest, RowWidthsAreMeasuredInThePaintingFont)
{
    const QString longName = QString(60, QLatin1Char('W')) + QStringLiteral(".txt");
    fixture.makeTree({"d/", "d/" + longName});
    open(1, CHECK_ALL);
    QFont large = dialog->font();
    large.setPixelSize(20);
    dialog->setFont(large);
    run("expand .\nexpand d");
    const TreeNode* child = script->node(QStringLiteral("d/") + longName);
    ASSERT_NE(child, nullptr);
    const int painted = folvane::paintedWidth(CFolvaneItem::rowFont(), longName);
    EXPECT_EQ(child->nRowWidth, 21 * child->nDepth + 85 + painted);
    EXPECT_NE(child->nRowWidth, CFolvaneItem::calcRowWidth(child, 1, CHECK_ALL, large));
}

// Rows made by a load have exactly the widths the row widget computes, long and
// non-ASCII names included; the short cut for short names never changes a width.
TEST_F(LoadingTest, RowWidthsAreTheRowWidgetsOwn)
{
    const QString longName = QString(120, QLatin1Char('W')) + QStringLiteral(".txt");
    const QString nearLimit = QString(40, QLatin1Char('m'));
    fixture.makeTree({"d/", "d/a.txt", "d/" + longName, "d/" + nearLimit,
                      QStringLiteral("d/\u00e9t\u00e9 \u65e5\u672c.txt"), "d/AVAVAVAVAVAVAVAVAVAV.txt"});
    for (const int mode : {CHECK_FILE_ONLY, CHECK_DIR_ONLY, CHECK_ALL}) {
        open(1, mode);
        run(R"(
            expand .
            expand d
        )");
        TreeNode* d = script->node(QStringLiteral("d"));
        ASSERT_TRUE(d->pChildren);
        EXPECT_EQ(d->pChildren->size(), 5u);
        bool wide = false;
        for (const auto& child : *d->pChildren) {
            EXPECT_EQ(child->nRowWidth,
                      CFolvaneItem::calcRowWidth(child.get(), 1, mode, CFolvaneItem::rowFont()))
                << child->strName.toStdString();
            wide = wide || child->nRowWidth > 485;
        }
        EXPECT_TRUE(wide);
    }

    CRowWidthBound bound;
    const QFont font = CFolvaneItem::rowFont();
    bound.setFont(font);
    QStringList names = {QStringLiteral("000123-entry.txt"), QStringLiteral("AV"),
                         QStringLiteral("To.Wa.Yo"),         QStringLiteral("office ffi fl"),
                         QStringLiteral("LTLTLTLT"),         QStringLiteral("j_j_j_j")};
    for (int c = 0x20; c <= 0x7E; ++c) {
        for (const int n : {1, 5, 17, 33, 45, 57, 80}) {
            names << QString(n, QChar(c));
        }
        names << QString(QChar(c)) + QStringLiteral("AVfiWj") + QString(QChar(c));
    }
    int shortCuts = 0;
    for (const QString& name : names) {
        for (int depth = 0; depth <= 16; ++depth) {
            TreeNode node;
            node.strName = name;
            node.nDepth = depth;
            node.eType = NODE_FILE;
            if (bound.fits(name, 485 - 85 - 21 * depth)) {
                ++shortCuts;
                EXPECT_EQ(CFolvaneItem::calcRowWidth(&node, 1, CHECK_ALL, font), 485)
                    << name.toStdString() << " @" << depth;
                EXPECT_EQ(CFolvaneItem::calcRowWidth(&node, 0, CHECK_ALL, font), 485) << name.toStdString();
            }
        }
    }
    EXPECT_GT(shortCuts, names.size() * 5); // most short names take the short cut
    EXPECT_TRUE(bound.fits(QStringLiteral("000123-entry.txt"), 400));
    EXPECT_FALSE(bound.fits(QStringLiteral("\u00e9"), 400));       // not ASCII: measured
    EXPECT_FALSE(CRowWidthBound().fits(QStringLiteral("a"), 400)); // no font yet
}

TEST_F(LoadingTest, HelpersWithoutACaller)
{
    fixture.makeTree({"d/", "d/.t/", "d/.t/c.txt", "d/a.txt", "e/", "e/!x.txt", "e/.t/", "e/.t/c.txt"});
    open();
    run(R"(
        hidden on
        expand .
        expand d
        expand e
        expand e/.t
    )");
    TreeNode* d = script->node(QStringLiteral("d"));
    TreeNode* e = script->node(QStringLiteral("e"));
    EXPECT_EQ(CFolvaneTreeProbe::firstVisibleChild(d)->strName, QStringLiteral("a.txt")); // .t is hidden
    EXPECT_EQ(CFolvaneTreeProbe::firstVisibleChild(script->node(QStringLiteral("d/a.txt"))), nullptr);
    EXPECT_TRUE(CFolvaneTreeProbe::hasChildRecordPath(fixture.dataPath(QStringLiteral("d/.t")), d));
    EXPECT_FALSE(CFolvaneTreeProbe::hasChildRecordPath(fixture.dataPath(QStringLiteral("d/zz")), d));
    EXPECT_FALSE(CFolvaneTreeProbe::hasChildRecordPath(QString(), nullptr));
    // The last row of e's shown subtree: inside the hidden .t while hidden items are shown.
    EXPECT_EQ(probe().lastVisibleChild(e)->strPath, fixture.dataPath(QStringLiteral("e/.t/c.txt")));
    probe().setShowHiddenFlag(false);
    EXPECT_EQ(probe().lastVisibleChild(e)->strName, QStringLiteral("!x.txt"));
    EXPECT_EQ(probe().lastVisibleChild(script->node(QStringLiteral("d/a.txt"))), nullptr);
    int widest = 485;
    for (const TreeNode* row : probe().rows()) {
        widest = std::max(widest, row->nRowWidth);
    }
    EXPECT_EQ(probe().maxRowWidth(), widest);

    // A root level from one folder, in ascending order, hidden entries without rows.
    probe().loadRootFolderAt(fixture.dataPath(QStringLiteral("e")));
    QStringList names;
    for (const TreeNode* row : probe().rows()) {
        names << row->strName;
        EXPECT_EQ(row->nDepth, 0);
        EXPECT_EQ(row->pRecord->strPath, row->strPath);
    }
    EXPECT_EQ(names, QStringList({"!x.txt"}));
    ASSERT_TRUE(probe().root()->pChildren);
    EXPECT_EQ(probe().root()->pChildren->size(), 2u);
    EXPECT_TRUE(probe().root()->pChildren->back()->bHidden);
}

} // namespace

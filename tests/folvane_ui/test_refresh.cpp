// Expanding a listed folder again: nodes rebuilt from the records, merged with
// the disk when it changed, marks and expansions kept; the Computer root
// against a fresh root level; and "Show hidden items".
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "folvane_ui/folvanelisting.h"
#include "pickerfixture.h"
#include "support/folvanewidgetprobe.h"
#include "unprivileged.h"

namespace {

// Computer from the fixture's description file, where the share \\srv\data can be reached.
class ShareShell : public platform::ShellNamespace
{
public:
    explicit ShareShell(const QString& description) : m_description(description) {}
    std::wstring ComputerName() const override { return L"Computer"; }
    // The description file is parsed again at each call, so the shell answers with whatever the
    // file holds at that moment. A file that cannot be opened gives a Computer without items, not
    // an error.
    std::vector<platform::ShellItem> ComputerItems() const override
    {
        QFile file(m_description);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return platform::ParseComputerDescription(file.readAll().toStdString());
    }
    bool FolderExists(const std::wstring& path) const override
    {
        // QFileInfo::isDir() follows links, so a link to a folder counts as an existing folder.
        return QFileInfo(QString::fromStdWString(path)).isDir();
    }
    std::wstring ShareMountPoint(const std::wstring& path) const override
    {
        // The match is exact, case included, and any other share gets the empty string, which
        // stands for "mounted nowhere". No test here creates /mnt/data, and the row for the mapped
        // drive is expected all the same.
        return path == L"\\\\srv\\data" ? L"/mnt/data" : L"";
    }

private:
    QString m_description;
};

// One row of the table below. Both members point at string literals, which live as long as the
// program, so copies of a Scenario that gtest keeps stay valid.
struct Scenario
{
    // gtest finds this function through the argument's type and prints the scenario's name in its
    // messages instead of the raw bytes of the struct.
    friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
    const char* name;
    const char* script;
};

// In the scripts "." is the data folder, "/" is Computer and "~" is the Desktop. After a colon, x
// means checked, - unchecked and p partial; "ok" without paths expects an empty result. In the
// first scenario one of four files is still checked after the refresh, so d reads p and OK returns
// d/c.txt alone. A scenario's position is part of its test name, so one inserted in the middle
// renumbers those after it.
const Scenario kScenarios[] = {
    {"files added and removed on disk, marks kept", R"(
        tree d/ d/b.txt d/c.txt d/e.txt
        expand .
        expand d
        check d/c.txt
        collapse d
        touch d/a.txt d/d.txt
        rm d/e.txt
        expand d
        rows d d/a.txt d/b.txt d/c.txt d/d.txt
        marks d:p d/a.txt:- d/b.txt:- d/c.txt:x d/d.txt:-
        ok d/c.txt
        collapse d
        rows d
     )"},
    {"a new entry that sorts first is shown first, and collapsing removes every row", R"(
        tree d/ d/m.txt e.txt
        expand .
        expand d
        collapse d
        touch d/A.txt
        expand d
        rows d d/A.txt d/m.txt e.txt
        collapse d
        rows d e.txt
     )"},
    {"a checked folder that changed on disk: new entries take its mark", R"(
        tree d/ d/b.txt d/s/ d/s/x.txt
        expand .
        expand d
        check d
        collapse d
        touch d/a.txt
        rm d/s
        expand d
        rows d d/a.txt d/b.txt
        marks d:x d/a.txt:x d/b.txt:x
        ok d
     )"},
    {"a checked, collapsed folder expanded unchanged: every child checked", R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        collapse d
        check d
        expand d
        marks d:x d/a.txt:x d/b.txt:x
        ok d
     )"},
    {"an unchecked folder whose records hold old marks, unchanged listing", R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        collapse d
        uncheck d
        marks d:- d/a.txt:x
        ok
        expand d
        marks d:- d/a.txt:- d/b.txt:-
        ok
     )"},
    {"an unchecked folder whose records hold old marks, changed listing", R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        collapse d
        uncheck d
        touch d/c.txt
        expand d
        marks d:- d/a.txt:- d/b.txt:- d/c.txt:-
        ok
     )"},
    {"a partial folder's children keep their own marks over a change", R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/b.txt
        collapse d
        touch d/c.txt
        expand d
        marks d:p d/a.txt:- d/b.txt:x d/c.txt:-
        ok d/b.txt
     )"},
    {"an expanded sub-folder comes back expanded, with the changes inside it", R"(
        tree d/ d/s/ d/s/a.txt d/t.txt
        expand .
        expand d
        expand d/s
        check d/s/a.txt
        collapse d
        touch d/s/b.txt
        rm d/t.txt
        expand d
        rows d d/s d/s/a.txt d/s/b.txt
        marks d/s:p d/s/a.txt:x d/s/b.txt:-
        ok d/s/a.txt
     )"},
    {"an expanded sub-folder below a collapsed, unchanged folder", R"(
        tree d/ d/s/ d/s/a.txt
        expand .
        expand d
        expand d/s
        collapse .
        expand .
        rows d d/s d/s/a.txt
     )"},
    {"deleting every entry makes an empty folder without rows", R"(
        tree d/ d/a.txt d/b.txt e.txt
        expand .
        expand d
        collapse d
        rm d/a.txt d/b.txt
        expand d
        type d:empty
        rows d e.txt
     )"},
    {"a folder that disappeared is dropped when its folder is listed again", R"(
        tree d/ d/s/ d/s/a.txt d/x.txt
        expand .
        expand d
        expand d/s
        check d/s/a.txt
        collapse .
        rm d/s
        expand .
        rows d d/x.txt
        marks d:- .:-
        ok
     )"},
    {"a sub-folder emptied on disk becomes an empty folder on the next listing", R"(
        tree d/ d/s/ d/s/a.txt
        expand .
        expand d
        collapse d
        rm d/s/a.txt
        expand d
        type d/s:empty
        rows d d/s
     )"},
    {"show hidden items: rows, folder types and the marks of hidden rows", R"(
        tree d/ d/.h.txt v/ v/.only/ v/.only/x.txt
        expand .
        type v:empty
        rows d v
        hidden on
        type v:dir
        rows d v
        expand d
        expand v
        rows d d/.h.txt v v/.only
        check d
        marks d/.h.txt:x
        hidden off
        rows d v
        type v:empty
        marks d:x d/.h.txt:x
        ok d
        hidden on
        marks d/.h.txt:- d:- .:- /:-
        ok
     )"},
    {"a hidden folder expanded before hidden items were hidden comes back collapsed", R"(
        tree .h/ .h/a.txt b.txt
        hidden on
        expand .
        expand .h
        rows .h .h/a.txt b.txt
        hidden off
        rows b.txt
        hidden on
        rows .h b.txt
        expand .h
        rows .h .h/a.txt b.txt
     )"},
    {"Computer checked stays checked when hidden items are shown", R"(
        tree d/
        check /
        hidden on
        marks /:x .:x ~:x
        hidden off
        marks /:x
        ok . ~
     )"},
    {"expanding an expanded folder again shows no row twice", R"(
        tree d/ d/a.txt
        expand .
        expand d
        expand d
        rows d d/a.txt
        collapse d
        rows d
     )"},
};

// Empty on purpose: TEST_P needs a class of its own to carry the parameter. Set-up sits in the
// test body, because the trees to make come from the parameter's script.
class RefreshScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(RefreshScenario, Runs)
{
    // The order of these locals matters. They are destroyed in reverse, so the script goes before
    // the dialog it drives, and the fixture with the folders on disk goes last.
    PickerFixture fixture;
    ASSERT_TRUE(fixture.valid());
    // The same text is used twice: here to put its trees on disk before the dialog is built, and
    // in run() below to carry out the steps.
    PickerScript::makeTrees(fixture, QString::fromUtf8(GetParam().script));
    std::unique_ptr<CFolvaneWidget> dialog = fixture.makeDialog(1, CHECK_ALL);
    PickerScript script(fixture, *dialog);
    script.run(QString::fromUtf8(GetParam().script));
}

INSTANTIATE_TEST_SUITE_P(Refresh, RefreshScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             // gtest accepts only letters, digits and underscores in a test name,
                             // and each name must be unique. Other characters become underscores,
                             // the index keeps two names apart even if their first 60 characters
                             // agree, and the cut keeps them short. Scenario 0 becomes
                             // "0_files_added_and_removed_on_disk__marks_kept", with two
                             // underscores for the comma and the space.
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 // isalnum() is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return std::to_string(info.index) + "_" + name.substr(0, 60);
                         });

// For tests that need more than a script: they reach into nodes and records, or change the disk
// between two steps. Each test makes its tree first and then calls open(); the dialog is not built
// in SetUp().
class RefreshTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs on a fixture
    // without its folders.
    void SetUp() override { ASSERT_TRUE(fixture.valid()); }
    // The dialog, once the tree it must see is there.
    void open()
    {
        dialog = fixture.makeDialog(1, CHECK_ALL);
        // A script is bound to one dialog, so the two are made together. A test that opens a
        // second dialog gets a new script with it, and must not use nodes taken from the first.
        script = std::make_unique<PickerScript>(fixture, *dialog);
    }
    // Valid only after open(); until then script is null. The same holds for rowPaths().
    CFolvaneTreeProbe& probe() { return script->probe(); }
    // Copies the paths instead of the node pointers, so that a list taken before a collapse can
    // still be compared after the nodes were rebuilt.
    QStringList rowPaths() const
    {
        QStringList out;
        for (const TreeNode* row : script->probe().rows()) {
            out << row->strPath;
        }
        return out;
    }

    // Keep these three in this order: members are destroyed from the last to the first, so script
    // goes before dialog, and dialog before the fixture.
    PickerFixture fixture;
    std::unique_ptr<CFolvaneWidget> dialog;
    std::unique_ptr<PickerScript> script;
};

TEST_F(RefreshTest, AListingIsUnchangedUntilAnEntryComesGoesOrIsRenamed)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.txt"});
    open();
    script->run("expand .");
    TreeNode* d = script->node(QStringLiteral("d"));
    // Expanding "." lists the data folder only. The folder d gets a listing of its own when it is
    // expanded itself.
    EXPECT_FALSE(probe().isListUnchanged(d)); // no listing cached yet
    script->run("expand d");
    EXPECT_TRUE(probe().isListUnchanged(d));
    QFile f(fixture.dataPath(QStringLiteral("d/a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("more"); // sizes and dates are not compared
    f.close();
    EXPECT_TRUE(probe().isListUnchanged(d));
    // The folder holds two entries before and after the rename, so comparing counts would miss
    // this change.
    ASSERT_TRUE(QFile::rename(fixture.dataPath(QStringLiteral("d/a.txt")),
                              fixture.dataPath(QStringLiteral("d/c.txt"))));
    EXPECT_FALSE(probe().isListUnchanged(d));
    // Renaming back restores the same set of names, although the folder's own modification time
    // has moved on. The answer therefore has to come from the entries and not from that time.
    ASSERT_TRUE(QFile::rename(fixture.dataPath(QStringLiteral("d/c.txt")),
                              fixture.dataPath(QStringLiteral("d/a.txt"))));
    EXPECT_TRUE(probe().isListUnchanged(d));
    fixture.touch(QStringLiteral("d/.new"));
    EXPECT_FALSE(probe().isListUnchanged(d)); // hidden entries are listed too
    // The hidden file goes first, so that the next answer can only be due to the missing b.txt.
    fixture.remove(QStringLiteral("d/.new"));
    fixture.remove(QStringLiteral("d/b.txt"));
    EXPECT_FALSE(probe().isListUnchanged(d));
    // A folder that is gone has nothing to compare with, and must count as changed.
    fixture.remove(QStringLiteral("d"));
    EXPECT_FALSE(probe().isListUnchanged(d));
}

// Showing hidden items that make the rows overflow and bring the horizontal
// bar: the thumb is sized for the rows and the layout as they are afterwards.
TEST_F(RefreshTest, ShowingHiddenItemsSizesTheThumbForTheNewRows)
{
    // The only entry is a hidden name of 81 characters, a dot and 80 wide letters. Once shown, it
    // is both the 21st row and the one too wide for the view.
    fixture.makeTree({"d/", "d/" + QString(80, QLatin1Char('W')).prepend(QLatin1Char('.'))});
    open();
    script->run("expand .\nexpand d\ncollapse d");
    // Files enough for exactly 20 rows without hidden items.
    const int missing = 20 - static_cast<int>(probe().rows().size());
    // With more than 20 rows to begin with, the loop would add nothing and the row counts below
    // would fail for an unclear reason.
    ASSERT_GE(missing, 0);
    for (int i = 0; i < missing; ++i) {
        fixture.touch(QStringLiteral("d/f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    }
    script->run("expand d");
    CFolvaneWidgetProbe view(*dialog);
    ASSERT_EQ(probe().rows().size(), 20u);
    EXPECT_FALSE(view.vScrollVisible());

    script->run("hidden on");
    ASSERT_EQ(probe().rows().size(), 21u);
    EXPECT_TRUE(view.hScrollVisible());
    EXPECT_TRUE(view.vScrollVisible());
    // At 22 pixels a row, 418 pixels hold 19 whole rows, one fewer than the 20 that fitted before
    // the horizontal bar took its space.
    EXPECT_EQ(view.viewHeight(), 418);
    // The thumb covers the share of rows in view: 418 * 19 / 21 is 378 in whole numbers. Sizes
    // taken before the bar came, 20 rows in 440 pixels, would give 419 instead, so a thumb
    // computed too early fails here.
    EXPECT_EQ(view.thumbHeight(), 418 * 19 / 21);
    EXPECT_EQ(view.thumbRect(), QRect(488, 30, 10, 418 * 19 / 21));

    // Only the hidden row caused the overflow in both directions, so both bars have to go with it.
    script->run("hidden off");
    EXPECT_FALSE(view.vScrollVisible());
    EXPECT_FALSE(view.hScrollVisible());
}

TEST_F(RefreshTest, AChangedListingThatHoldsNothingEmptiesTheFolder)
{
    fixture.makeTree({"d/", "d/a.txt", "d/s/", "d/s/b.txt"});
    open();
    script->run(R"(
        expand .
        expand d
        expand d/s
    )");
    TreeNode* d = script->node(QStringLiteral("d"));
    fixture.remove(QStringLiteral("d/a.txt"));
    fixture.remove(QStringLiteral("d/s"));
    probe().collapse(d);
    probe().loadChildren(d); // loaded: refreshed, as inside an expansion
    // Node and record are checked apart, because nodes are rebuilt from the records: a record left
    // with the old type or children would bring them back at the next rebuild.
    EXPECT_EQ(d->eType, NODE_EMPTY_DIR);
    EXPECT_EQ(d->pRecord->eType, NODE_EMPTY_DIR);
    EXPECT_FALSE(d->pChildren);
    EXPECT_FALSE(d->pRecord->pChildren);
    // The cached listing goes too, which leaves the folder as it was before its first expansion,
    // with nothing to compare the disk against.
    EXPECT_FALSE(d->pRecord->pEntries);
    EXPECT_EQ(script->rowsBelowData(), QStringList({"d"}));
}

TEST_F(RefreshTest, AFolderGoneWhenRefreshedStaysWithoutChildren)
{
    fixture.makeTree({"d/", "d/a.txt"});
    open();
    // Checking a.txt makes d partial and not checked, even though it is the only child. The last
    // expectation of this test rests on that mark.
    script->run(R"(
        expand .
        expand d
        check d/a.txt
    )");
    TreeNode* d = script->node(QStringLiteral("d"));
    fixture.remove(QStringLiteral("d"));
    probe().collapse(d);
    // loadChildren() is called directly here, so the flag is set by hand to give the node the
    // state it has during an expansion.
    d->bExpanded = true;
    probe().loadChildren(d);
    // Unlike a folder that is there but empty, one that cannot be listed is not turned into an
    // empty folder here: it loses its child nodes, while its expansion and its mark stay as they
    // were.
    EXPECT_FALSE(d->pChildren);
    EXPECT_TRUE(d->bExpanded);
    EXPECT_TRUE(d->bPartial); // no state is recomputed
}

TEST_F(RefreshTest, AStopRequestEndsARefreshAtOnce)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.txt"});
    open();
    script->run(R"(
        expand .
        expand d
        check d/a.txt
        collapse d
    )");
    TreeNode* d = script->node(QStringLiteral("d"));
    // The request comes before the load, so the refresh meets it at its start. The nodes may be
    // absent or an empty list, and the check below accepts both.
    probe().requestStop();
    probe().loadChildren(d);
    EXPECT_FALSE(d->pChildren && !d->pChildren->empty());
    // The marks outlive a collapse in the records. A stopped refresh that had cut them down would
    // lose the check on a.txt, which sorts first and is therefore at the front.
    ASSERT_TRUE(d->pRecord->pChildren);
    EXPECT_EQ(d->pRecord->pChildren->size(), 2u); // the records are all still there
    EXPECT_TRUE(d->pRecord->pChildren->front()->bChecked);
}

// Computer: a new item before a checked, expanded drive, one item gone, a network drive mapped.
TEST_F(RefreshTest, TheComputerRootMatchesItsRecordsByPath)
{
    fixture.makeTree({"d/", "d/a.txt"});
    QDir().mkpath(fixture.path(QStringLiteral("first")));
    QDir().mkpath(fixture.path(QStringLiteral("gone")));
    // Computer's items are described before open(), since the dialog reads them when it is built.
    // The folder "first" is already on disk but joins the description only later.
    fixture.describeComputer(
        {{QStringLiteral("Data"), fixture.data()}, {QStringLiteral("Gone"), fixture.path("gone")}});
    open();
    script->run(R"(
        expand .
        expand d
        check d/a.txt
    )");
    const QString desktop = script->absolute(QStringLiteral("~"));
    EXPECT_EQ(rowPaths(), QStringList({probe().root()->strPath, fixture.data(), fixture.dataPath("d"),
                                       fixture.dataPath("d/a.txt"), fixture.path("gone"), desktop}));

    // Unchanged: collapsing and expanding Computer keeps everything.
    const QStringList before = rowPaths();
    // Row 0 is Computer; false collapses it and true expands it again, which reads the root level
    // anew.
    probe().openOrClose(false, 0);
    probe().openOrClose(true, 0);
    EXPECT_EQ(rowPaths(), before);

    // Data moves from the first place to the second. Matching old and new items by position would
    // hand its expansion and marks to First; matching by path keeps them with Data.
    fixture.describeComputer(
        {{QStringLiteral("First"), fixture.path("first")}, {QStringLiteral("Data"), fixture.data()}});
    QFile registry(fixture.path(QStringLiteral("registry.ini")));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    // After the C++ escapes the file holds RemotePath=\\srv\data, exactly the share that
    // ShareShell answers for. Any other spelling would give no Z: row.
    registry.write("[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\nRemotePath=\\\\srv\\data\n");
    registry.close();
    auto shell = std::make_shared<ShareShell>(fixture.path(QStringLiteral("computer.txt")));
    platform::SetShellNamespace(shell);

    probe().openOrClose(false, 0);
    probe().openOrClose(true, 0);
    EXPECT_EQ(rowPaths(), QStringList({probe().root()->strPath, fixture.path("first"), fixture.data(),
                                       fixture.dataPath("d"), fixture.dataPath("d/a.txt"), desktop,
                                       QStringLiteral("Z:/")}));
    // The check on d/a.txt survives the rebuild, and so does the partial mark on each folder above
    // it, up to Computer.
    script->run(R"(
        marks /:p .:p d:p d/a.txt:x
        ok d/a.txt
    )");
    const TreeNode* zed = probe().rowNode(QStringLiteral("Z:/"));
    ASSERT_NE(zed, nullptr);
    EXPECT_EQ(zed->eType, NODE_NET_DRIVE);
    EXPECT_EQ(zed->strName, QStringLiteral("data (\\\\srv) (Z:)"));
    EXPECT_EQ(probe().rowNode(fixture.path("first"))->eType, NODE_EMPTY_DIR);
    // The records must follow the new order as well, without the item that is gone, because the
    // next expansion starts from them.
    QStringList records;
    for (const auto& r : *probe().root()->pRecord->pChildren) {
        records << r->strPath;
    }
    EXPECT_EQ(records, QStringList({fixture.path("first"), fixture.data(), desktop, QStringLiteral("Z:/")}));
}

// A refresh that finds new entries classifies them as a first listing does:
// links to a FIFO and to a device get no row and no record, and OK never
// returns them, while a new file beside them is listed.
TEST_F(RefreshTest, ANewEntryIsClassifiedAsAFirstListingClassifiesIt)
{
    fixture.makeTree({"d/", "d/a.txt"});
    // The FIFO lies outside d, so that only the link to it enters the folder. Opening a FIFO for
    // reading blocks until something writes to it, so a listing that opened the link's target
    // would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fixture.path(QStringLiteral("pipe"))).constData(), 0644), 0);
    open();
    // With d checked and collapsed, new entries would take its mark on the next expansion. A link
    // wrongly let in would thus arrive checked.
    script->run("expand .\nexpand d\ncheck d\ncollapse d");
    ASSERT_TRUE(
        QFile::link(fixture.path(QStringLiteral("pipe")), fixture.dataPath(QStringLiteral("d/to-pipe"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), fixture.dataPath(QStringLiteral("d/to-null"))));
    fixture.touch(QStringLiteral("d/b.txt"));
    // The row for b.txt shows that the refresh did take place; without it, the missing links would
    // prove nothing.
    script->run("expand d\nrows d d/a.txt d/b.txt\nuncheck d\ncheck d/b.txt\nok d/b.txt");
    QStringList records;
    // An entry can lack a row and still have a record, from which a later rebuild could bring it
    // back, so the records are read as well.
    for (const auto& r : *script->node(QStringLiteral("d"))->pRecord->pChildren) {
        records << r->strName;
    }
    EXPECT_EQ(records, QStringList({"a.txt", "b.txt"}));

    // A first listing of the same folder, in a dialog of its own, gives the same rows.
    dialog.reset();
    // The new dialog has no records or cached listing, so this expansion goes through a first
    // listing instead of a refresh.
    open();
    script->run("expand .\nexpand d\nrows d d/a.txt d/b.txt");
}

// A file the first listing left out for its mode, readable now, gets its row when
// the folder is refreshed for another change.
TEST_F(RefreshTest, AnEntryLeftOutForItsModeIsAskedAgainWhenTheFolderChanges)
{
    // The superuser can read a file whatever its mode, so the chmod below has an effect only
    // without those rights. A failed ASSERT in the lambda leaves the lambda, not the test
    // function.
    RunUnprivileged([this] {
        fixture.makeTree({"d/", "d/a.txt", "d/b.txt"});
        const QByteArray b = QFile::encodeName(fixture.dataPath(QStringLiteral("d/b.txt")));
        ASSERT_EQ(::chmod(b.constData(), 0), 0);
        open();
        script->run("expand .\nexpand d\nrows d d/a.txt\ncollapse d");
        ASSERT_EQ(::chmod(b.constData(), 0644), 0);
        // The chmod changes no name in the folder. The new c.txt makes the listing differ, and
        // b.txt has to be asked about again along the way.
        fixture.touch(QStringLiteral("d/c.txt"));
        script->run("expand d\nrows d d/a.txt d/b.txt d/c.txt");
    });
}

TEST(RefreshListing, NothingButDotEntries)
{
    // The lists are handed in ready made, so nothing under /x has to exist.
    EXPECT_TRUE(folvane::holdsNothing({}));
    EXPECT_TRUE(folvane::holdsNothing({QFileInfo("/x/."), QFileInfo("/x/..")}));
    EXPECT_TRUE(folvane::holdsNothing({QFileInfo("/x/a"), QFileInfo("/x/..")}));
    // A drive root lists no "." and "..": two sub-folders are two entries.
    EXPECT_FALSE(folvane::holdsNothing({QFileInfo("/x/a"), QFileInfo("/x/b")}));
    EXPECT_FALSE(folvane::holdsNothing({QFileInfo("/x/."), QFileInfo("/x/.."), QFileInfo("/x/a")}));
    EXPECT_FALSE(folvane::holdsNothing({QFileInfo("/x/a")}));
}

} // namespace

// Expanding an unchanged folder again answers from one raw pass over it and keeps
// its cached listing; a change that keeps the count of entries is still seen, and
// entries that come back in another order of the system are still the same names.
TEST_F(RefreshTest, AnUnchangedFolderIsToldFromItsRawReadAndNoChangeSlipsThrough)
{
    fixture.makeTree({"d/", "d/a.txt", "d/b.txt", "d/sub/", "d/x"});
    dialog = fixture.makeDialog(0, CHECK_ALL); // folders only: the files are left out
    script = std::make_unique<PickerScript>(fixture, *dialog);
    script->run("expand .\nexpand d");
    TreeNode* d = script->node(QStringLiteral("d"));
    ASSERT_NE(d->pRecord, nullptr);
    // A borrowed pointer, kept to compare identity: after the next expansion the record must hold
    // this very listing, not a new one with equal contents.
    const folvane::FolderListing* cached = d->pRecord->pEntries.get();
    ASSERT_NE(cached, nullptr);
    folvane::FolderListing fresh;
    EXPECT_EQ(cached->reread(d->strPath, 0, &fresh), folvane::FolderListing::Reread::Unchanged);
    script->run("collapse d\nexpand d\nrows d d/sub");
    d = script->node(QStringLiteral("d"));
    EXPECT_EQ(d->pRecord->pEntries.get(), cached);

    // A file the listing leaves out becomes a folder of the same name.
    fixture.remove(QStringLiteral("d/x"));
    fixture.makeTree({"d/x/"});
    // The name x and the count of four entries are the same as before; only the kind differs. It
    // has to be noticed although x had no row while it was a file.
    EXPECT_FALSE(probe().isListUnchanged(d));
    script->run("collapse d\nexpand d\nrows d d/sub d/x");

    // A name replaced by another of its length; then one added and another removed.
    d = script->node(QStringLiteral("d"));
    // "sub" and "suc" have the same length, so neither the count of entries nor the total length
    // of their names gives this change away.
    ASSERT_TRUE(
        QDir().rename(fixture.dataPath(QStringLiteral("d/sub")), fixture.dataPath(QStringLiteral("d/suc"))));
    EXPECT_FALSE(probe().isListUnchanged(d));
    script->run("collapse d\nexpand d\nrows d d/suc d/x");
    d = script->node(QStringLiteral("d"));
    // One entry leaves and another joins, so the count is three both before and after.
    fixture.remove(QStringLiteral("d/x"));
    fixture.makeTree({"d/y/"});
    EXPECT_FALSE(probe().isListUnchanged(d));
    script->run("collapse d\nexpand d\nrows d d/suc d/y");

    // The same names made again, which may change the system's order: still unchanged.
    d = script->node(QStringLiteral("d"));
    fixture.remove(QStringLiteral("d/suc"));
    fixture.makeTree({"d/suc/"});
    EXPECT_TRUE(probe().isListUnchanged(d));
}

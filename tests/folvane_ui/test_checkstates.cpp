// Check marks and the result: clicks on check boxes, how folders follow their
// children in each check mode, and what OK returns, as scripted scenarios over
// a real folder tree.
#include <gtest/gtest.h>

#include "pickerfixture.h"

namespace {

// Runs the picker's check-mark rules on two levels. A table of text scripts is turned into
// parameterised tests, and each run builds a folder tree of its own, opens a new dialog over it
// and lets the script click, compare marks and press OK. The remaining tests go below the dialog:
// they build small node trees by hand and ask a probe directly how a folder's children are summed
// up. The dialog there gives just the check mode and the hidden setting; its own tree is not used.
struct Scenario
{
    // GoogleTest finds this overload by argument-dependent lookup when it prints a parameter.
    // Without it the failure text would show the raw bytes of the struct.
    friend void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
    const char* name;
    // One of the CHECK_ values, handed to the dialog when it is built, so a script cannot change
    // mode halfway.
    int checkMode;
    // True for scripts that use check boxes; the scripts with false pick one row with select.
    bool multi;
    // One command per line, run from top to bottom. In paths "/" is the Computer row, which OK
    // never returns, while "." and "~" are root-level rows that it can return. In a marks line x
    // stands for checked, - for unmarked and p for partial. An ok line lists exactly the expected
    // paths in order, so a bare ok expects none.
    const char* script;
};

// The position in this table becomes part of the test name, so a row inserted in the middle
// renumbers those after it; append to keep names stable. The first row shows the basic rule: with
// d/a.txt and d/b.txt checked one by one, d stays partial, so OK returns the two files and not d.
// Checking d itself returns d alone. A rule that promoted d to checked after the last child would
// break both the marks and the ok line.
const Scenario kScenarios[] = {
    {"checking every child one by one leaves the folder partial", CHECK_ALL, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        marks /:p .:p d:p d/a.txt:x d/b.txt:-
        check d/b.txt
        marks /:p .:p d:p d/b.txt:x
        ok d/a.txt d/b.txt
     )"},
    {"checking a folder checks its shown descendants and returns the folder", CHECK_ALL, true, R"(
        tree d/ d/a.txt d/s/ d/s/c.txt e/ e/f.txt
        expand .
        expand d
        expand d/s
        check d
        marks /:p .:p d:x d/a.txt:x d/s:x d/s/c.txt:x e:-
        ok d
        uncheck d
        marks /:- .:- d:- d/a.txt:- d/s/c.txt:-
        ok
     )"},
    {"unchecking the only checked file clears every partial mark above it", CHECK_ALL, true, R"(
        tree d/ d/s/ d/s/a.txt d/s/b.txt e/ e/x.txt
        expand .
        expand d
        expand d/s
        expand e
        check e/x.txt
        check d/s/a.txt
        marks d/s:p d:p .:p /:p
        uncheck d/s/a.txt
        marks d/s:- d:- .:p /:p e:p
        uncheck e/x.txt
        marks .:- /:- e:-
        ok
     )"},
    {"a partial folder that is clicked becomes checked, never unchecked", CHECK_ALL, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        marks d:p
        check d
        marks d:x d/a.txt:x d/b.txt:x
        ok d
     )"},
    {"results come in tree order, a partial folder before its next sibling", CHECK_ALL, true, R"(
        tree Zeta/ Zeta/z.txt alpha/ alpha/a1.txt alpha/a2.txt beta.txt
        expand .
        expand alpha
        expand Zeta
        check beta.txt
        check alpha/a2.txt
        check Zeta/z.txt
        check alpha/a1.txt
        ok Zeta/z.txt alpha/a1.txt alpha/a2.txt beta.txt
     )"},
    {"with Computer checked OK returns every root-level path", CHECK_ALL, true, R"(
        tree d/ d/a.txt
        check /
        marks /:x .:x ~:x
        ok . ~
     )"},
    {"an unchecked Computer returns nothing whatever old records say", CHECK_ALL, true, R"(
        tree d/ d/a.txt
        expand .
        check .
        collapse /
        uncheck /
        marks /:- .:x
        ok
        expand /
        marks .:-
        ok
     )"},
    {"a collapsed Computer keeps its marks when hidden items are shown or hidden", CHECK_ALL, true, R"(
        tree d/ d/a.txt
        collapse /
        hidden on
        marks /:- .:-
        hidden off
        marks /:- .:-
        ok
        expand /
        check .
        collapse /
        hidden on
        marks /:p .:x
        hidden off
        marks /:p
        ok .
     )"},
    {"a checked file below a collapsed folder is still collected", CHECK_ALL, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/b.txt
        collapse d
        collapse .
        ok d/b.txt
     )"},
    {"a checked file in a hidden folder counts only while hidden items are shown", CHECK_ALL, true, R"(
        tree .h/ .h/a.txt b.txt
        hidden on
        expand .
        expand .h
        check .h/a.txt
        ok .h/a.txt
        hidden off
        marks .h:p .h/a.txt:x
        ok
        check b.txt
        ok b.txt
     )"},
    {"showing hidden items clears the marks a hidden row got from its folder", CHECK_ALL, true, R"(
        tree d/ d/.x.txt d/a.txt
        expand .
        expand d
        check d
        marks d/.x.txt:x d:x
        hidden on
        marks d/.x.txt:- d/a.txt:x d:p .:p /:p
        ok d/a.txt
        hidden off
        marks d/.x.txt:- d:p
        ok d/a.txt
     )"},
    {"folders only: checking a folder marks its file rows, which are never collected", CHECK_DIR_ONLY, true,
     R"(
        tree d/ d/a.txt d/s/
        expand .
        expand d
        check d
        marks d/a.txt:x d/s:x
        ok d
        uncheck d/s
        marks d:p d/a.txt:x
        ok
        check d/s
        ok d/s
     )"},
    {"folders only: a folder of checked files alone is mixed and stays checked", CHECK_DIR_ONLY, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d
        summary d:2
        collapse d
        expand d
        marks d:X d/a.txt:x .:p
        ok d
     )"},
    {"folders only: Computer checked returns the root level", CHECK_DIR_ONLY, true, R"(
        tree d/
        check /
        ok . ~
     )"},
    {"files only: partial folders are looked into, empty ones never", CHECK_FILE_ONLY, true, R"(
        tree d/ d/a.txt d/b.txt d/e/ d/e/x.txt d/s/ d/s/c.txt
        expand .
        expand d
        expand d/s
        expand d/e
        check d/a.txt
        check d/s/c.txt
        check d/e/x.txt
        collapse d/e
        rm d/e/x.txt
        hidden on
        type d/e:empty
        marks d/e/x.txt:x
        ok d/a.txt d/s/c.txt
     )"},
    {"files only: a partial sub-folder keeps its folder partial", CHECK_FILE_ONLY, true, R"(
        tree d/ d/s/ d/s/a.txt d/o/ d/o/b.txt
        expand .
        expand d
        expand d/s
        check d/s/a.txt
        expand d/o
        marks d/s:p d:p .:p /:p
        summary d:2
        ok d/s/a.txt
        collapse d
        expand d
        ok d/s/a.txt
     )"},
    {"files only: a folder whose files are all checked", CHECK_FILE_ONLY, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        marks /:p .:p d:p
        check d/b.txt
        marks /:p .:p d:p
        summary d:0
        marks d:p
        ok d/a.txt d/b.txt
     )"},
    {"OK leaves out a chosen file and folder that are no longer there", CHECK_ALL, true, R"(
        tree d/ d/a.txt d/b.txt e/ e/f.txt g.txt
        expand .
        expand d
        check d/a.txt
        check d/b.txt
        check e
        check g.txt
        rm d/a.txt e
        ok d/b.txt g.txt
        rm d
        ok g.txt
     )"},
    {"files only: a vanished file below a collapsed folder is left out", CHECK_FILE_ONLY, true, R"(
        tree d/ d/a.txt d/b.txt
        expand .
        expand d
        check d/a.txt
        check d/b.txt
        collapse d
        rm d/b.txt
        ok d/a.txt
     )"},
    {"a listed folder that vanished becomes an empty row when it is expanded", CHECK_ALL, true, R"(
        tree d/ d/s/ d/s/x.txt
        expand .
        expand d
        expand d/s
        check d/s/x.txt
        collapse d/s
        rm d/s
        expand d/s
        type d/s:empty
        rows d d/s
        ok
        check d/s
        marks d/s:x d:p
        ok
     )"},
    {"single selection: a chosen path that vanished returns nothing", CHECK_ALL, false, R"(
        tree d/ d/a.txt
        expand .
        expand d
        select d/a.txt
        rm d/a.txt
        ok
     )"},
    {"single selection returns the chosen path", CHECK_ALL, false, R"(
        tree d/ d/a.txt
        expand .
        expand d
        select d/a.txt
        ok d/a.txt
     )"},
    {"single selection before any choice returns nothing", CHECK_ALL, false, R"(
        tree d/
        ok
     )"},
    {"single selection: Computer itself is no path", CHECK_ALL, false, R"(
        tree d/
        select /
        ok
        select .
        ok .
     )"},
};

// Holds no state: it exists to carry the parameter, and what a run needs is made inside the test
// body.
class CheckScenario : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(CheckScenario, Runs)
{
    // Declared first and therefore destroyed last, after the script and the dialog that work on
    // its folders.
    PickerFixture fixture;
    // A failed ASSERT returns from the body, so no tree or dialog is made on an unusable fixture.
    ASSERT_TRUE(fixture.valid());
    const Scenario& scenario = GetParam();
    // The script text is used twice. This pass comes before the dialog exists, so that the folders
    // are already on disk when it starts; run() below then gets the same text.
    PickerScript::makeTrees(fixture, QString::fromUtf8(scenario.script));
    std::unique_ptr<CFolvaneWidget> dialog = fixture.makeDialog(1, scenario.checkMode, scenario.multi);
    PickerScript script(fixture, *dialog);
    script.run(QString::fromUtf8(scenario.script));
}

// A full name reads like
// Marks/CheckScenario.Runs/5_with_Computer_checked_OK_returns_every_root_level_path.
INSTANTIATE_TEST_SUITE_P(Marks, CheckScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 // GoogleTest accepts only letters, digits and underscores in a
                                 // parameter name, so spaces, colons and hyphens each become an
                                 // underscore. The cast is needed because std::isalnum is
                                 // undefined for a negative char.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             // The index goes in front and is not cut, which keeps names unique
                             // even if two scenarios share their first 60 characters. A shorter
                             // name is taken whole, as substr stops at the end.
                             return std::to_string(info.index) + "_" + name.substr(0, 60);
                         });

// The summary of a folder's children, per check mode, on hand-made nodes.
TEST(CheckStates, ChildrenSummaryPerMode)
{
    struct Child
    {
        ENUM_NODE_TYPE type;
        // Independent flags: a child may be checked and partial at once, and one case relies on
        // that.
        bool checked, partial, hidden;
    };
    struct Case
    {
        const char* name;
        // A plain int, so that the table can also hold 7, which is no valid mode.
        int mode;
        bool showHidden;
        std::vector<Child> children;
        // Expected result: 0 when each child that counts is fully checked, 1 when none is marked,
        // 2 for a mixture. It is also 2 when no child counts, as with an empty list, hidden
        // children alone, or checked files alone in folders-only mode.
        int summary;
    };
    // The mode decides which children count. In folders-only mode a checked file beside an
    // unchecked folder gives 1, because the file is skipped and the folder is unmarked; with
    // CHECK_ALL the same pair gives 2. Files-only mode skips a checked empty folder, so an
    // unchecked file next to it gives 1 as well.
    const std::vector<Case> cases = {
        {"all: every child checked",
         CHECK_ALL,
         false,
         {{NODE_FILE, true, false, false}, {NODE_DIR, true, false, false}},
         0},
        {"none: nothing marked",
         CHECK_ALL,
         false,
         {{NODE_FILE, false, false, false}, {NODE_DIR, false, false, false}},
         1},
        {"mixed", CHECK_ALL, false, {{NODE_FILE, true, false, false}, {NODE_DIR, false, false, false}}, 2},
        {"a partial child is not fully checked", CHECK_ALL, false, {{NODE_DIR, false, true, false}}, 2},
        {"checked and partial counts as not checked", CHECK_ALL, false, {{NODE_DIR, true, true, false}}, 2},
        {"folders only: checked files alone", CHECK_DIR_ONLY, false, {{NODE_FILE, true, false, false}}, 2},
        {"folders only: a checked file beside an unchecked folder",
         CHECK_DIR_ONLY,
         false,
         {{NODE_FILE, true, false, false}, {NODE_DIR, false, false, false}},
         1},
        {"folders only: a checked empty folder counts",
         CHECK_DIR_ONLY,
         false,
         {{NODE_EMPTY_DIR, true, false, false}},
         0},
        {"files only: checked folders stand for their files",
         CHECK_FILE_ONLY,
         false,
         {{NODE_DIR, true, false, false}, {NODE_FILE, true, false, false}},
         0},
        {"files only: a partial folder is marked",
         CHECK_FILE_ONLY,
         false,
         {{NODE_DIR, false, true, false}, {NODE_DIR, false, false, false}},
         2},
        {"files only: a checked empty folder holds no file",
         CHECK_FILE_ONLY,
         false,
         {{NODE_EMPTY_DIR, true, false, false}, {NODE_FILE, false, false, false}},
         1},
        {"hidden children are skipped while hidden",
         CHECK_ALL,
         false,
         {{NODE_FILE, true, false, true}, {NODE_FILE, false, false, false}},
         1},
        {"only hidden children: mixed", CHECK_ALL, false, {{NODE_FILE, true, false, true}}, 2},
        {"hidden children count while shown",
         CHECK_ALL,
         true,
         {{NODE_FILE, true, false, true}, {NODE_FILE, true, false, false}},
         0},
        {"a mode outside 0 to 2", 7, false, {{NODE_FILE, true, false, false}}, 2},
        {"an empty child list", CHECK_ALL, false, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is a constructor argument, so each case needs a dialog of its own.
        CFolvaneWidget dialog(1, c.mode);
        CFolvaneTreeProbe probe(dialog);
        // Has to precede the summary: the same hidden, checked child is skipped with the flag off
        // and counted with it on.
        probe.setShowHiddenFlag(c.showHidden);
        TreeNode folder;
        // Made even when the case has no children, so that an empty list is tested apart from the
        // missing list further down.
        folder.pChildren = std::make_unique<TreeNodeList>();
        for (const Child& spec : c.children) {
            auto child = std::make_unique<TreeNode>();
            child->eType = spec.type;
            child->bChecked = spec.checked;
            child->bPartial = spec.partial;
            child->bHidden = spec.hidden;
            // A plain back pointer without ownership. The folder owns its children and outlives
            // them, so it does not dangle.
            child->pParent = &folder;
            folder.pChildren->push_back(std::move(child));
        }
        EXPECT_EQ(probe.childrenState(&folder), c.summary);
    }
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    TreeNode bare;
    EXPECT_EQ(probe.childrenState(&bare), 2); // no child list at all
}

// The two tests without a caller in the dialog, on the same kind of nodes.
TEST(CheckStates, AllAndNoChildChecked)
{
    CFolvaneWidget dialog(1, CHECK_DIR_ONLY);
    CFolvaneTreeProbe probe(dialog);
    TreeNode folder;
    // Without a child list both questions are true at once, since there is no child to contradict
    // either. The summary above answers 2 for such a node, so the two are not interchangeable.
    EXPECT_TRUE(probe.allChildrenChecked(&folder));
    EXPECT_TRUE(probe.noChildChecked(&folder));
    folder.pChildren = std::make_unique<TreeNodeList>();
    auto file = std::make_unique<TreeNode>();
    file->eType = NODE_FILE; // never counts for folders only
    folder.pChildren->push_back(std::move(file));
    auto dir = std::make_unique<TreeNode>();
    dir->eType = NODE_DIR;
    dir->bChecked = true;
    // Taken before the move, which leaves dir null. The node itself stays where it is, because the
    // list stores owning pointers, so this one remains usable below.
    TreeNode* dirNode = dir.get();
    folder.pChildren->push_back(std::move(dir));
    // The file is unchecked, so this holds only because folders-only mode passes over it.
    EXPECT_TRUE(probe.allChildrenChecked(&folder));
    EXPECT_FALSE(probe.noChildChecked(&folder));
    // bChecked stays true here, yet both answers flip: a child that is also partial does not count
    // as checked. Partial alone is thus no obstacle to noChildChecked, whereas the summary reports
    // a partial child as 2.
    dirNode->bPartial = true;
    EXPECT_FALSE(probe.allChildrenChecked(&folder));
    EXPECT_TRUE(probe.noChildChecked(&folder));
}

} // namespace

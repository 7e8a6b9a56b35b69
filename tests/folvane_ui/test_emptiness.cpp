// The folder emptiness test: what counts as listable under each filter, and
// the entry count that the loader's decision reads.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "folvane_ui/listingrules.h"
#include "support/folvanewidgetprobe.h"

namespace {

class EmptinessTest : public ::testing::Test
{
protected:
    EmptinessTest() : dialog(1, CHECK_ALL), probe(dialog) {}

    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    QString folder(const QString& relative)
    {
        EXPECT_TRUE(QDir().mkpath(path(relative)));
        return path(relative);
    }

    void file(const QString& relative)
    {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    void files(const QString& folderName, int count, const QString& suffix)
    {
        for (int i = 0; i < count; ++i) {
            file(QStringLiteral("%1/f%2.%3").arg(folderName).arg(i, 3, 10, QLatin1Char('0')).arg(suffix));
        }
    }

    QTemporaryDir m_dir;
    CFolvaneWidget dialog;
    CFolvaneWidgetProbe probe;
};

TEST_F(EmptinessTest, DotEntriesAloneAreEmpty)
{
    const QString empty = folder("empty");
    EXPECT_TRUE(probe.isDirEmpty(empty, 1));
    EXPECT_EQ(probe.entryCount(), 2); // "." and ".."
}

TEST_F(EmptinessTest, MissingFoldersAndLinksAreEmptyWithoutCounting)
{
    const QString full = folder("full/sub");
    file("full/a.txt");
    ASSERT_TRUE(QFile::link(path("full"), path("link")));
    probe.setEntryCount(-5);
    EXPECT_TRUE(probe.isDirEmpty(path("link"), 1)); // whatever the target holds
    EXPECT_TRUE(probe.isDirEmpty(path("nowhere"), 1));
    EXPECT_EQ(probe.entryCount(), -5);
    EXPECT_FALSE(probe.isDirEmpty(path("full"), 1));
    // A link inside a folder is an entry like any other.
    folder("holder");
    ASSERT_TRUE(QFile::link(path("full"), path("holder/in")));
    EXPECT_FALSE(probe.isDirEmpty(path("holder"), 0));
}

TEST_F(EmptinessTest, FilesCountOnlyWhenShown)
{
    folder("files");
    file("files/a.txt");
    EXPECT_FALSE(probe.isDirEmpty(path("files"), 1));
    EXPECT_EQ(probe.entryCount(), 3);
    EXPECT_FALSE(probe.isDirEmpty(path("files"), 7)); // any value but 0 shows files
    EXPECT_TRUE(probe.isDirEmpty(path("files"), 0));
    EXPECT_EQ(probe.entryCount(), 2);
}

TEST_F(EmptinessTest, HiddenEntriesCountOnlyWhileShown)
{
    folder("hidden/.secret");
    file("hidden/.profile");
    EXPECT_TRUE(probe.isDirEmpty(path("hidden"), 1));
    EXPECT_EQ(probe.entryCount(), 2);
    probe.setShowHidden(true);
    EXPECT_FALSE(probe.isDirEmpty(path("hidden"), 0));
    EXPECT_EQ(probe.entryCount(), 3);
    EXPECT_FALSE(probe.isDirEmpty(path("hidden"), 1));
    EXPECT_EQ(probe.entryCount(), 4);
}

TEST_F(EmptinessTest, SuffixFilterIsExactAndCaseSensitive)
{
    folder("upper");
    file("upper/a.TXT");
    folder("lower");
    file("lower/b.txt");
    folder("mixed/sub");
    file("mixed/c.dat");

    dialog.setSuffixFilter({QStringLiteral("txt")});
    EXPECT_TRUE(probe.isDirEmpty(path("upper"), 1));
    EXPECT_FALSE(probe.isDirEmpty(path("lower"), 1));
    EXPECT_FALSE(probe.isDirEmpty(path("mixed"), 1)); // folders pass any filter

    dialog.setSuffixFilter({}); // the filter on with nothing in it: no file is listable
    EXPECT_TRUE(probe.isDirEmpty(path("lower"), 1));
    EXPECT_FALSE(probe.isDirEmpty(path("mixed"), 1));
}

TEST_F(EmptinessTest, CountIsExactUpToOneHundredAndOne)
{
    struct Case
    {
        int files;
        const char* suffix;
        int count;
        bool empty;
    };
    const Case cases[] = {
        {98, "txt", 100, false},  // listed inline
        {99, "txt", 101, false},  // the first count that goes to the loader
        {150, "txt", 101, false}, // counting stops there
        {150, "dat", 152, true},  // nothing listable: every entry is looked at
    };
    dialog.setSuffixFilter({QStringLiteral("txt")});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " " << c.suffix);
        const QString name = QStringLiteral("many-%1-%2").arg(c.files).arg(QLatin1String(c.suffix));
        folder(name);
        files(name, c.files, QLatin1String(c.suffix));
        EXPECT_EQ(probe.isDirEmpty(path(name), 1), c.empty);
        EXPECT_EQ(probe.entryCount(), c.count);
    }
}

// A bounded test reads at most its budget of entries ("." and ".." among them):
// what it cannot answer in time is undecided, and counts as more than a hundred.
TEST_F(EmptinessTest, ABoundedTestStopsAtItsBudget)
{
    const int budget = 40;
    folder("fits");
    files("fits", budget - 2, "txt"); // exactly the budget
    folder("over");
    files("over", budget - 1, "txt");
    folder("shown");
    files("shown", budget, "txt");
    file("shown/a.dat");
    ListingRules rules;
    rules.bSuffixFilter = true;
    rules.listSuffixFilter = QStringList({QStringLiteral("dat")});
    int count = -1;
    EXPECT_EQ(folvane::testEmptiness(path("fits"), 1, rules, budget, &count), folvane::Emptiness::Empty);
    EXPECT_EQ(count, budget);
    EXPECT_EQ(folvane::testEmptiness(path("over"), 1, rules, budget, &count), folvane::Emptiness::Undecided);
    EXPECT_EQ(count, 101);
    EXPECT_EQ(folvane::testEmptiness(path("over"), 1, rules, budget), folvane::Emptiness::Undecided);
    EXPECT_EQ(folvane::folderType(path("over"), rules, budget), NODE_UNSET);
    EXPECT_EQ(folvane::folderType(path("over"), rules), NODE_EMPTY_DIR); // no bound
    // Listable, but fewer than a hundred and one entries only the whole folder would tell.
    EXPECT_NE(folvane::testEmptiness(path("shown"), 1, rules, budget, &count), folvane::Emptiness::Empty);
    EXPECT_EQ(count, 101);
    EXPECT_FALSE(folvane::isDirEmpty(path("shown"), 1, rules, &count));
    EXPECT_EQ(count, budget + 3);
}

} // namespace

// Many folders tested side by side give, in order, what one test of each gives:
// under both hidden settings, over a list long enough to be split.
TEST_F(EmptinessTest, ManyFoldersAtOnceMatchOneByOne)
{
    folder("full");
    file("full/a.txt");
    folder("empty");
    folder("hidden");
    file("hidden/.only");
    folder("sub/inner");
    ASSERT_TRUE(QFile::link(path("full"), path("link")));
    const QStringList kinds = {"full", "empty", "hidden", "sub", "link", "nowhere"};
    std::vector<QString> paths;
    for (int i = 0; i < 3000; ++i) {
        paths.push_back(path(kinds.at((i * 7 + i / 11) % kinds.size())));
    }
    for (const bool hidden : {false, true}) {
        ListingRules rules;
        rules.bShowHidden = hidden;
        const std::vector<ENUM_NODE_TYPE> types = folvane::folderTypes(paths, rules);
        ASSERT_EQ(types.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            ASSERT_EQ(types[i], folvane::folderType(paths[i], rules)) << i << " " << paths[i].toStdString();
        }
        EXPECT_EQ(types[2], hidden ? NODE_DIR : NODE_EMPTY_DIR); // "hidden"
    }
    EXPECT_TRUE(folvane::folderTypes({}, ListingRules()).empty());
}

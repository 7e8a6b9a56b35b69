// The root level over a described Computer: the order of the rows, the
// redirected-drive and folder-shortcut rules, the Desktop, and the mapped
// network drives read from a registry file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "base_ui/tools/controlsetting.h"
#include "envguard.h"
#include "folvane_ui/listingrules.h"
#include "platform/folderreader.h"
#include "platform/shellnamespace.h"
#include "support/folvanewidgetprobe.h"
#include "support/treeprobe.h"

namespace {

// Computer from a description text; which redirected folders and shares exist is set by the test.
class DescribedShell : public platform::ShellNamespace
{
public:
    explicit DescribedShell(const QString& description)
        : m_items(platform::ParseComputerDescription(description.toStdString()))
    {
    }
    std::wstring ComputerName() const override { return L"Computer"; }
    std::vector<platform::ShellItem> ComputerItems() const override { return m_items; }
    bool FolderExists(const std::wstring& path) const override
    {
        return folders.contains(QString::fromStdWString(path));
    }
    // A share that mountedAt holds (in lower case) is mounted there; one that shares
    // holds is mounted below /mnt/shares.
    std::wstring ShareMountPoint(const std::wstring& path) const override
    {
        const QString share = QString::fromStdWString(path);
        if (mountedAt.contains(share.toLower())) {
            return mountedAt.value(share.toLower()).toStdWString();
        }
        return shares.contains(share)
                   ? (QStringLiteral("/mnt/shares/") + share.section(QLatin1Char('\\'), -1)).toStdWString()
                   : std::wstring();
    }
    std::vector<platform::ShellItem>& items() { return m_items; }

    QSet<QString> folders;
    QSet<QString> shares;
    QHash<QString, QString> mountedAt;

private:
    std::vector<platform::ShellItem> m_items;
};

class RootLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("home")));
        m_home = std::make_unique<EnvGuard>("HOME", QFile::encodeName(path("home")));
        m_config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        m_registry = std::make_unique<EnvGuard>("ZT_REGISTRY", QFile::encodeName(path("registry.ini")));
    }
    void TearDown() override { platform::SetShellNamespace(nullptr); }

    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString desktop() const { return path("home/Desktop"); }

    void writeFile(const QString& relative, const QByteArray& content = QByteArray())
    {
        QFile file(path(relative));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::shared_ptr<DescribedShell> installShell(const QString& description)
    {
        auto shell = std::make_shared<DescribedShell>(description);
        platform::SetShellNamespace(shell);
        return shell;
    }

    struct Row
    {
        QString name, path;
        int type, depth;
        bool operator==(const Row& o) const
        {
            return name == o.name && path == o.path && type == o.type && depth == o.depth;
        }
    };

    static std::vector<Row> rows(const CFolvaneWidgetProbe& probe)
    {
        std::vector<Row> out;
        for (const TreeNode* node : probe.visibleNodes()) {
            out.push_back({node->strName, node->strPath, node->eType, node->nDepth});
        }
        return out;
    }

    // The visible rows are exactly these.
    static void expectRows(const CFolvaneWidgetProbe& probe, const std::vector<Row>& expected)
    {
        const std::vector<Row> actual = rows(probe);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(actual[i] == expected[i])
                << i << ": " << actual[i].name.toStdString() << " | " << actual[i].path.toStdString() << " | "
                << actual[i].type << " | " << actual[i].depth;
        }
    }

    static QString desktopName() { return QString::fromStdString(CControlSetting::Get_Text(970529)); }

    QTemporaryDir m_dir;
    std::unique_ptr<EnvGuard> m_home;
    std::unique_ptr<EnvGuard> m_config;
    std::unique_ptr<EnvGuard> m_registry;
};

TEST_F(RootLevelTest, ShellItemsThenDesktopInShellOrder)
{
    ASSERT_TRUE(QDir().mkpath(path("sys/sub")));
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    ASSERT_TRUE(QDir().mkpath(path("host1")));
    ASSERT_TRUE(QDir().mkpath(path("host2")));
    ASSERT_TRUE(QDir().mkpath(path("target/inside")));
    ASSERT_TRUE(QFile::link(path("target"), path("host1/target.lnk")));
    ASSERT_TRUE(QFile::link(path("target"), path("host2/target.lnk")));
    const QString description = QStringLiteral("System\t%1\n"
                                               "Nothing\t%2\n"
                                               "Remote D\t\n"
                                               "Remote E\t\n"
                                               "Remote d\t\n"
                                               "Remote 5\t\n"
                                               "Again D\t\n"
                                               "\t%1/sub\n"
                                               "Shortcut\t%3\tshortcut\n"
                                               "Plain\t%4\n"
                                               "Windows\tC:\\Users\\x\n"
                                               "Virtual\t%1\n")
                                    .arg(path("sys"), path("empty"), path("host1"), path("host2"));
    auto shell = installShell(description);
    shell->folders = {QStringLiteral("\\\\tsclient\\D")};
    shell->items().back().attributes = platform::kShellAttrFolder; // not a file-system item

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    probe.initRoots();

    const std::vector<Row> expected = {
        {"Computer", "Computer", NODE_DIR, 0},          {"System", path("sys"), NODE_DIR, 1},
        {"Nothing", path("empty"), NODE_EMPTY_DIR, 1},  {"Remote D", "\\\\tsclient\\D", NODE_EMPTY_DIR, 1},
        {"Shortcut", path("target"), NODE_DIR, 1},      // redirected through its target.lnk
        {"Plain", path("host2"), NODE_DIR, 1},          // not a folder shortcut: its link stays a link
        {"Windows", "C:\\Users\\x", NODE_EMPTY_DIR, 1}, // a backslash is part of a name here
    };                                                  // no Desktop folder: no Desktop row
    expectRows(probe, expected);

    // Root lists: the shell's items, names parallel to paths.
    QStringList paths;
    QStringList names;
    for (std::size_t i = 1; i < expected.size(); ++i) {
        paths << expected[i].path;
        names << expected[i].name;
    }
    EXPECT_EQ(probe.rootPaths(), paths);
    EXPECT_EQ(probe.rootNames(), names);

    // The Computer root and its records.
    TreeNode* root = probe.rootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(probe.visibleNodes().front(), root);
    EXPECT_EQ(root->nIconKind, 0);
    EXPECT_TRUE(root->bExpanded);
    EXPECT_TRUE(root->bLoaded);
    EXPECT_EQ(root->nRowWidth, 485);
    ASSERT_NE(root->pRecord, nullptr);
    EXPECT_FALSE(root->pRecord->bExpanded);
    EXPECT_FALSE(root->pRecord->bLoaded);
    ASSERT_TRUE(root->pChildren);
    ASSERT_TRUE(root->pRecord->pChildren);
    ASSERT_EQ(root->pChildren->size(), expected.size() - 1);
    ASSERT_EQ(root->pRecord->pChildren->size(), expected.size() - 1);
    auto record = root->pRecord->pChildren->begin();
    for (const auto& child : *root->pChildren) {
        EXPECT_EQ(child->pParent, root);
        EXPECT_EQ(child->pRecord, record->get());
        EXPECT_EQ((*record)->strName, child->strName);
        EXPECT_EQ((*record)->strPath, child->strPath);
        EXPECT_EQ((*record)->eType, child->eType);
        EXPECT_EQ(child->nIconKind, 1);
        EXPECT_FALSE(child->bChecked || child->bExpanded || child->bLoaded || child->bHidden);
        EXPECT_EQ(child->nRowWidth,
                  CFolvaneItem::calcRowWidth(child.get(), 1, CHECK_ALL, CFolvaneItem::rowFont()));
        ++record;
    }
    EXPECT_EQ(probe.contentHeight(), static_cast<int>(expected.size()) * 22);
    // The rows are bound: the first widget shows Computer.
    EXPECT_FALSE(probe.items()[0]->isHidden());
    EXPECT_EQ(probe.items()[0]->text(), QStringLiteral("Computer"));
}

// A backslash in a root-level path is a character of a folder's name: the row
// stands for that folder, lists and expands it, and OK returns its real path.
TEST_F(RootLevelTest, BackslashesStayInRootLevelPaths)
{
    const QString volume = path("vol\\one");
    const QString home = path("ho\\me");
    ASSERT_TRUE(QDir().mkpath(volume + "/in\\side"));
    writeFile("vol\\one/a.txt");
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop"));
    writeFile("ho\\me/Desktop/note.txt");
    ASSERT_TRUE(QDir().mkpath(path("vol/one"))); // what the path would become with slashes: empty
    EnvGuard homeGuard("HOME", QFile::encodeName(home));
    installShell(QStringLiteral("Volume\t%1\n").arg(volume));

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    probe.initRoots();
    CFolvaneWidgetProbe view(dialog);
    const std::vector<Row> expected = {
        {"Computer", "Computer", NODE_DIR, 0},
        {"Volume", volume, NODE_DIR, 1},
        {desktopName(), home + "/Desktop", NODE_DIR, 1},
    };
    expectRows(view, expected);
    EXPECT_EQ(view.rootPaths(), QStringList({volume, home + "/Desktop"}));

    probe.openOrClose(true, probe.rowOf(volume));
    ASSERT_TRUE(probe.waitLoaded());
    EXPECT_NE(probe.rowOf(volume + "/a.txt"), -1);
    EXPECT_NE(probe.rowOf(volume + "/in\\side"), -1);
    probe.setItemState(true, probe.rowOf(volume + "/a.txt"));
    probe.setItemState(true, probe.rowOf(home + "/Desktop"));
    EXPECT_EQ(probe.ok(), QStringList({volume + "/a.txt", home + "/Desktop"}));
    // Nothing changed: the root level reads the same paths again.
    EXPECT_TRUE(view.rebuildRootLists());
}

// A Desktop or a Computer item that is a link to a folder is listed through its
// link, its path kept as configured; a link inside such a folder is still an
// empty row that is never followed.
TEST_F(RootLevelTest, RootLevelLinksAreListedThroughTheirLink)
{
    ASSERT_TRUE(QDir().mkpath(path("desk/sub")));
    writeFile("desk/note.txt");
    ASSERT_TRUE(QFile::link(path("desk"), path("desk/loop")));
    ASSERT_TRUE(QFile::link(path("desk"), desktop()));
    ASSERT_TRUE(QDir().mkpath(path("vol")));
    writeFile("vol/a.txt");
    ASSERT_TRUE(QFile::link(path("vol"), path("vol-link")));
    ASSERT_TRUE(QFile::link(path("vol"), path("later-link")));
    auto shell = installShell(QStringLiteral("Linked\t%1\n").arg(path("vol-link")));

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    probe.initRoots();
    CFolvaneWidgetProbe view(dialog);
    expectRows(view, {{"Computer", "Computer", NODE_DIR, 0},
                      {"Linked", path("vol-link"), NODE_DIR, 1},
                      {desktopName(), desktop(), NODE_DIR, 1}});

    probe.openOrClose(true, probe.rowOf(desktop()));
    ASSERT_TRUE(probe.waitLoaded());
    probe.openOrClose(true, probe.rowOf(path("vol-link")));
    ASSERT_TRUE(probe.waitLoaded());
    expectRows(view, {{"Computer", "Computer", NODE_DIR, 0},
                      {"Linked", path("vol-link"), NODE_DIR, 1},
                      {"a.txt", path("vol-link/a.txt"), NODE_FILE, 2},
                      {desktopName(), desktop(), NODE_DIR, 1},
                      {"loop", desktop() + "/loop", NODE_EMPTY_DIR, 2}, // inside a folder: never followed
                      {"note.txt", desktop() + "/note.txt", NODE_FILE, 2},
                      {"sub", desktop() + "/sub", NODE_EMPTY_DIR, 2}});
    // Showing hidden items tests the rows again, by the same rule.
    for (const bool show : {true, false}) {
        probe.showHidden(show);
        ASSERT_TRUE(probe.waitLoaded());
        EXPECT_EQ(probe.rowNode(path("vol-link"))->eType, NODE_DIR);
        EXPECT_EQ(probe.rowNode(desktop())->eType, NODE_DIR);
        EXPECT_EQ(probe.rowNode(desktop() + "/loop")->eType, NODE_EMPTY_DIR);
    }
    probe.setItemState(true, probe.rowOf(path("vol-link")));
    probe.setItemState(true, probe.rowOf(desktop() + "/note.txt"));
    EXPECT_EQ(probe.ok(), QStringList({path("vol-link"), desktop() + "/note.txt"}));

    // A link that joins the root level later is listed through its link too.
    shell->items().push_back(platform::ParseComputerDescription(
                                 QStringLiteral("Later\t%1\n").arg(path("later-link")).toStdString())
                                 .front());
    probe.openOrClose(false, 0);
    probe.openOrClose(true, 0);
    ASSERT_TRUE(probe.waitLoaded());
    ASSERT_NE(probe.rowNode(path("later-link")), nullptr);
    EXPECT_EQ(probe.rowNode(path("later-link"))->eType, NODE_DIR);
    probe.openOrClose(true, probe.rowOf(path("later-link")));
    ASSERT_TRUE(probe.waitLoaded());
    EXPECT_NE(probe.rowOf(path("later-link/a.txt")), -1);
}

TEST_F(RootLevelTest, DesktopListedOnceAndTypedByItsContent)
{
    struct Case
    {
        const char* shellPath; // relative to the temporary folder, or empty for none
        int showFiles;
        bool withFile;
        int desktopRows;
        int desktopType;
    };
    const Case cases[] = {
        {"", 1, true, 1, NODE_DIR},             // a file counts when files are shown
        {"", 0, true, 1, NODE_EMPTY_DIR},       // and not when they are not
        {"home/Desktop", 1, true, 1, NODE_DIR}, // the shell's own entry is the only one
        {"HOME/Desktop", 1, true, 2, NODE_DIR}, // another case is another path
    };
    writeFile("home/Desktop/note.txt");
    writeFile("HOME/Desktop/note.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellPath);
        SCOPED_TRACE(c.showFiles);
        const QString shellPath = QString::fromLatin1(c.shellPath);
        installShell(shellPath.isEmpty() ? QString() : QStringLiteral("Mine\t%1\n").arg(path(shellPath)));
        CFolvaneWidget dialog(c.showFiles, CHECK_ALL);
        CFolvaneWidgetProbe probe(dialog);
        probe.initRoots();
        int desktopRows = 0;
        for (const TreeNode* node : probe.visibleNodes()) {
            if (node->strPath.compare(desktop(), Qt::CaseInsensitive) == 0) {
                ++desktopRows;
                EXPECT_EQ(node->eType, c.desktopType);
            }
        }
        EXPECT_EQ(desktopRows, c.desktopRows);
        EXPECT_EQ(probe.rootPaths().size(), c.desktopRows);
    }
}

// The Desktop row stands for a folder that is there: without one the root
// level, its lists and a refresh of it leave the Desktop out; once the folder
// exists a refresh takes it in.
TEST_F(RootLevelTest, DesktopRowOnlyWhileItsFolderExists)
{
    struct Case
    {
        const char* name;
        bool folder; // the Desktop is made as a folder
        bool file;   // a plain file stands where the Desktop would be
        int rows;    // Desktop rows of the root level
    };
    const Case cases[] = {
        {"no Desktop", false, false, 0},
        {"a file named Desktop", false, true, 0},
        {"a Desktop folder", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(desktop()).removeRecursively();
        QFile::remove(desktop());
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(desktop()));
        }
        if (c.file) {
            writeFile("home/Desktop");
        }
        installShell(QStringLiteral("Volume\t%1\n").arg(path("home")));
        CFolvaneWidget dialog(1, CHECK_ALL);
        CFolvaneWidgetProbe probe(dialog);
        probe.initRoots();
        int rows = 0;
        for (const TreeNode* node : probe.visibleNodes()) {
            rows += node->strPath == desktop() ? 1 : 0;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(probe.visibleNodes().size(), 2u + static_cast<unsigned>(c.rows));
        EXPECT_EQ(probe.rootPaths().contains(desktop()), c.rows == 1);
        EXPECT_EQ(probe.rootNames().contains(desktopName()), c.rows == 1);
        // Showing hidden items lists the root level again: still no Desktop row without its folder.
        CFolvaneTreeProbe tree(dialog);
        for (const bool show : {true, false}) {
            tree.showHidden(show);
            tree.waitLoaded();
            int shown = 0;
            for (const TreeNode* node : probe.visibleNodes()) {
                shown += node->strPath == desktop() || node->strName == desktopName() ? 1 : 0;
            }
            EXPECT_EQ(shown, c.rows) << "hidden items shown: " << show;
        }
        // Nothing changed on disk: the root level reads the same.
        EXPECT_TRUE(probe.rebuildRootLists());
        if (!c.folder) {
            // The folder appears: a refresh of the root takes it in.
            QFile::remove(desktop());
            ASSERT_TRUE(QDir().mkpath(desktop()));
            EXPECT_FALSE(probe.rebuildRootLists());
            EXPECT_EQ(probe.rootPaths(), QStringList({path("home"), desktop()}));
        }
    }
}

TEST_F(RootLevelTest, NetworkDrivesAfterTheDesktopWithLabels)
{
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\Y]\n"
                              "RemotePath=\\\\srv\\gone\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\X]\n"
                              "RemotePath=\\\\nas\\proj\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\ZZ]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\..]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-2\\Network\\Z]\n"
                              "RemotePath=\\\\other\\z\n"
                              "[HKEY_USERS\\S-1-5-21-2\\Network\\W]\n"
                              "RemotePath=\\\\srv\\w\n"
                              "[HKEY_USERS\\.DEFAULT]\n"
                              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                              "MountPoints2\\##nas#proj]\n"
                              "_LabelFromReg=Projects\n");
    ASSERT_TRUE(QDir().mkpath(desktop()));
    auto shell = installShell(QStringLiteral("Mapped\tw:/\n"));
    shell->shares = {"\\\\srv\\data", "\\\\nas\\proj", "\\\\other\\z", "\\\\srv\\w"};

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    probe.initRoots();
    const std::vector<Row> actual = rows(probe);
    const std::vector<Row> expected = {
        {"Computer", "Computer", NODE_DIR, 0},
        {"Mapped", "w:/", NODE_EMPTY_DIR, 1},
        {desktopName(), desktop(), NODE_EMPTY_DIR, 1},
        {"data (\\\\srv) (Z:)", "Z:/", NODE_NET_DRIVE, 1}, // the first profile's Z: wins
        {"Projects (X:)", "X:/", NODE_NET_DRIVE, 1},       // Explorer's label
    };                                                     // W: is w:/ of the shell
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(actual[i] == expected[i])
            << i << ": " << actual[i].name.toStdString() << " | " << actual[i].path.toStdString();
    }
    // Network drives stay out of the root lists, so the first recount sees a change.
    EXPECT_EQ(probe.rootPaths(), QStringList({"w:/", desktop()}));
    EXPECT_FALSE(probe.rebuildRootLists());
    const QStringList rebuilt = {"w:/", desktop(), "Z:/", "X:/", "W:/"};
    EXPECT_EQ(probe.rootPaths(), rebuilt);
    EXPECT_EQ(probe.rootNames(), QStringList({"Mapped", desktopName(), "data (\\\\srv) (Z:)", "Projects (X:)",
                                              "w (\\\\srv) (W:)"}));
    EXPECT_EQ(probe.netDrivePaths(), QStringList({"Z:/", "X:/", "W:/"}));
    // Nothing changed: equal, and the noted drives only grow.
    EXPECT_TRUE(probe.rebuildRootLists());
    EXPECT_EQ(probe.netDrivePaths().size(), 6);

    // A new label alone changes no path: still equal, the stored names stay.
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\X]\n"
                              "RemotePath=\\\\nas\\proj\n"
                              "[HKEY_USERS\\S-1-5-21-2\\Network\\W]\n"
                              "RemotePath=\\\\srv\\w\n"
                              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                              "MountPoints2\\##srv#data]\n"
                              "_LabelFromReg=Renamed\n");
    EXPECT_TRUE(probe.rebuildRootLists());
    EXPECT_EQ(probe.rootNames().at(2), QStringLiteral("data (\\\\srv) (Z:)"));
    // An unreachable share drops out: the paths differ now.
    shell->shares.remove("\\\\nas\\proj");
    EXPECT_FALSE(probe.rebuildRootLists());
    EXPECT_EQ(probe.rootPaths(), QStringList({"w:/", desktop(), "Z:/", "W:/"}));
    EXPECT_EQ(probe.rootNames().at(2), QStringLiteral("Renamed (Z:)"));
}

TEST_F(RootLevelTest, DriveLabelsFromTheRemotePath)
{
    const QString longPath = QStringLiteral("\\\\srv\\") + QString(519 - 6, QLatin1Char('a'));
    const QString tooLong = longPath + QLatin1Char('a'); // 520 units and the terminator: 1042 bytes
    ASSERT_EQ(longPath.size(), 519);
    QByteArray registry;
    const QList<QPair<QString, QString>> drives = {
        {"A", "\\\\srv\\data\\"},
        {"B", QString::fromUtf8("\\\\сервер\\данные")},
        {"C", "nas"},
        {"D", longPath},
        {"E", tooLong},
    };
    QSet<QString> shares;
    for (const auto& d : drives) {
        registry += "[HKEY_USERS\\S-1-5-21-7\\Network\\" + d.first.toUtf8() +
                    "]\nRemotePath=" + d.second.toUtf8() + "\n";
        shares.insert(d.second);
    }
    writeFile("registry.ini", registry);
    auto shell = installShell(QString());
    shell->shares = shares;

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    const std::vector<NetDriveInfo> found = probe.netDrives();
    ASSERT_EQ(found.size(), 4u); // the value that does not fit the buffer cannot be read
    EXPECT_EQ(found[0].strDrive, QStringLiteral("A:"));
    EXPECT_EQ(found[0].strLabel, QStringLiteral(" (\\\\srv\\data) (A:)"));
    EXPECT_EQ(found[1].strLabel, QString::fromUtf8("данные (\\\\сервер) (B:)"));
    EXPECT_EQ(found[2].strLabel, QStringLiteral("C:"));
    EXPECT_EQ(found[3].strRemotePath, longPath);
    EXPECT_EQ(found[3].strLabel, QString(519 - 6, QLatin1Char('a')) + QStringLiteral(" (\\\\srv) (D:)"));
    EXPECT_TRUE(probe.driveLabel("\\\\srv\\data").isEmpty());
}

TEST_F(RootLevelTest, NoProfilesLeaveTheDrivesUntouched)
{
    installShell(QString());
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    std::vector<NetDriveInfo> drives(1);
    drives[0].strDrive = QStringLiteral("Q:");
    EXPECT_FALSE(probe.readNetDrivesFromRegistry(&drives)); // no registry file at all
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].strDrive, QStringLiteral("Q:"));

    // Profiles without a Network key: cleared, and nothing found.
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Software]\n[HKEY_USERS\\.DEFAULT]\n");
    EXPECT_FALSE(probe.readNetDrivesFromRegistry(&drives));
    EXPECT_TRUE(drives.empty());
}

TEST_F(RootLevelTest, MachineShellReadsTheDescriptionFile)
{
    ASSERT_TRUE(QDir().mkpath(path("vol/one")));
    writeFile("computer.txt", QStringLiteral("Volume\t%1\nRemote F\t\n").arg(path("vol")).toUtf8());
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\nRemotePath=\\\\srv\\data\n");
    ASSERT_TRUE(QDir().mkpath(desktop()));
    EnvGuard computer("ZT_SHELL_COMPUTER", QFile::encodeName(path("computer.txt")));
    platform::SetShellNamespace(nullptr);
    CFolvaneWidget dialog(0, CHECK_DIR_ONLY);
    CFolvaneWidgetProbe probe(dialog);
    probe.initRoots();
    // No redirected folder and no mounted share exist on this machine.
    const std::vector<Row> expected = {
        {"Computer", "Computer", NODE_DIR, 0},
        {"Volume", path("vol"), NODE_DIR, 1},
        {desktopName(), desktop(), NODE_EMPTY_DIR, 1},
    };
    const std::vector<Row> actual = rows(probe);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(actual[i] == expected[i]) << i << ": " << actual[i].path.toStdString();
    }
}

// Where a read of the folder in the system's order meets name: the entries read
// before it, "." and ".." included; -1 when it is not there.
int RawPosition(const QString& folder, const QString& name)
{
    platform::FolderReader reader(QFile::encodeName(folder).toStdString());
    const QByteArray wanted = QFile::encodeName(name);
    for (int read = 0; reader.next(); ++read) {
        if (wanted == reader.name()) {
            return read;
        }
    }
    return -1;
}

// The root level's emptiness tests read at most their budget of entries on the
// GUI thread. A Desktop of just over the budget of hidden files (hidden items
// off), and a Computer item, a link, whose only shown entry a read reaches
// after more than the budget, have rows at once without an expander, under the
// loading state; the loader thread's answers give the item its expander (read
// through its link) and leave the Desktop without one. A refresh of Computer
// tests the items it finds the same way.
TEST_F(RootLevelTest, RootLevelTestsThatDoNotDecideInTimeEndOnTheLoaderThread)
{
    const int budget = folvane::kGuiTestBudget;
    const auto hiddenFiles = [this](const QString& folder, int n) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < n; ++i) {
            QFile file(QStringLiteral("%1/.h%2").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
        }
    };
    hiddenFiles(desktop(), budget + 16);
    // A sub-folder among twice the budget of hidden files, placed after the budget
    // in the system's order: made first (where the newest entries are read first),
    // else made again under other names (in creation or hash order).
    ASSERT_TRUE(QDir().mkpath(path("deep/s0")));
    hiddenFiles(path("deep"), 2 * budget);
    QString shown;
    for (int k = 0; k < 64 && shown.isEmpty(); ++k) {
        const QString name = QStringLiteral("s%1").arg(k);
        if (k > 0) {
            ASSERT_TRUE(QDir(path("deep")).rmdir(QStringLiteral("s%1").arg(k - 1)));
            ASSERT_TRUE(QDir(path("deep")).mkdir(name));
        }
        if (RawPosition(path("deep"), name) >= budget) {
            shown = name;
        }
    }
    ASSERT_FALSE(shown.isEmpty()) << "no sub-folder name lands after the budget in this file system's order";
    ASSERT_TRUE(QDir().mkpath(path("small/sub")));
    ASSERT_TRUE(QFile::link(path("deep"), path("deep-link")));
    ASSERT_TRUE(QFile::link(desktop(), path("desktop-link")));
    const auto describe = [this](const QString& items) {
        writeFile("computer.txt", items.toUtf8());
        platform::SetShellNamespace(nullptr);
    };
    describe(QStringLiteral("Deep\t%1\nSmall\t%2\n").arg(path("deep-link"), path("small")));
    EnvGuard computer("ZT_SHELL_COMPUTER", QFile::encodeName(path("computer.txt")));

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    CFolvaneWidgetProbe view(dialog);
    const auto controls = [&probe](bool disabled) {
        for (CFolvaneItem* item : probe.items()) {
            if (item->isItemDisabled() != disabled) {
                return false;
            }
        }
        return true;
    };
    probe.initRoots();
    // The rows are there before the answers; only what decided in time has its kind.
    EXPECT_TRUE(probe.loading());
    EXPECT_EQ(probe.loadingNode(), probe.root());
    EXPECT_TRUE(controls(true));
    EXPECT_TRUE(probe.items().front()->isLoading());
    const auto builtRows = [&](int deepType) {
        return std::vector<Row>{{"Computer", "Computer", NODE_DIR, 0},
                                {"Deep", path("deep-link"), deepType, 1},
                                {"Small", path("small"), NODE_DIR, 1},
                                {desktopName(), desktop(), NODE_EMPTY_DIR, 1}};
    };
    expectRows(view, builtRows(NODE_EMPTY_DIR));
    ASSERT_TRUE(probe.waitLoaded());
    EXPECT_TRUE(controls(false));
    EXPECT_FALSE(probe.items().front()->isLoading());
    expectRows(view, builtRows(NODE_DIR));
    for (const TreeNode* node : probe.rows()) {
        EXPECT_EQ(node->pRecord->eType, node->eType) << node->strPath.toStdString();
    }
    probe.openOrClose(true, probe.rowOf(path("deep-link")));
    ASSERT_TRUE(probe.waitLoaded());
    EXPECT_NE(probe.rowOf(path("deep-link/") + shown), -1);
    probe.openOrClose(false, probe.rowOf(path("deep-link")));

    // Items that a refresh of Computer finds: the folder itself and a link to the Desktop.
    describe(QStringLiteral("Deep\t%1\nSmall\t%2\nAgain\t%3\nHidden\t%4\n")
                 .arg(path("deep-link"), path("small"), path("deep"), path("desktop-link")));
    probe.openOrClose(false, 0);
    probe.openOrClose(true, 0);
    EXPECT_TRUE(probe.loading());
    EXPECT_TRUE(controls(true));
    ASSERT_NE(probe.rowNode(path("deep")), nullptr);
    ASSERT_NE(probe.rowNode(path("desktop-link")), nullptr);
    EXPECT_EQ(probe.rowNode(path("deep"))->eType, NODE_EMPTY_DIR);
    EXPECT_EQ(probe.rowNode(path("desktop-link"))->eType, NODE_EMPTY_DIR);
    ASSERT_TRUE(probe.waitLoaded());
    EXPECT_TRUE(controls(false));
    expectRows(view, {{"Computer", "Computer", NODE_DIR, 0},
                      {"Deep", path("deep-link"), NODE_DIR, 1},
                      {"Small", path("small"), NODE_DIR, 1},
                      {"Again", path("deep"), NODE_DIR, 1},
                      {"Hidden", path("desktop-link"), NODE_EMPTY_DIR, 1},
                      {desktopName(), desktop(), NODE_EMPTY_DIR, 1}});
    for (const TreeNode* node : probe.rows()) {
        EXPECT_EQ(node->pRecord->eType, node->eType) << node->strPath.toStdString();
    }
}

// The log lines written so far by this process (UTF-16LE beside the executable).
QString LogText()
{
    QFile log(QCoreApplication::applicationDirPath() + QStringLiteral("/Log.out"));
    if (!log.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray bytes = log.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// A mapped drive's row keeps its label and its drive path, while what OK hands
// out is where its share is mounted here: the mount point that the machine's
// shell finds in the mount table, which the test writes itself. A share whose
// mount point has gone is left out of the result with a WARN line.
TEST_F(RootLevelTest, ANetworkDriveStandsForItsSharesMountPoint)
{
    ASSERT_TRUE(QDir().mkpath(path("vol")));
    ASSERT_TRUE(QDir().mkpath(path("mnt/data")));
    ASSERT_TRUE(QDir().mkpath(desktop()));
    writeFile("computer.txt", QStringLiteral("Volume\t%1\n").arg(path("vol")).toUtf8());
    writeFile("mountinfo", ("27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                            "40 1 0:41 / " +
                            QFile::encodeName(path("mnt/data")) +
                            " rw,relatime - cifs //srv/data rw\n"
                            "41 1 0:42 / " +
                            QFile::encodeName(path("mnt/gone")) + " rw,relatime - cifs //srv/gone rw\n"));
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\Y]\n"
                              "RemotePath=\\\\srv\\gone\n"
                              "[HKEY_USERS\\S-1-5-21-1\\Network\\X]\n"
                              "RemotePath=\\\\srv\\none\n");
    EnvGuard computer("ZT_SHELL_COMPUTER", QFile::encodeName(path("computer.txt")));
    platform::SetShellNamespace(
        std::make_shared<platform::SystemShellNamespace>(QFile::encodeName(path("mountinfo")).toStdString()));

    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    probe.initRoots();
    CFolvaneWidgetProbe view(dialog);
    const std::vector<Row> expected = {
        {"Computer", "Computer", NODE_DIR, 0},
        {"Volume", path("vol"), NODE_EMPTY_DIR, 1},
        {desktopName(), desktop(), NODE_EMPTY_DIR, 1},
        {"data (\\\\srv) (Z:)", "Z:/", NODE_NET_DRIVE, 1}, // the row as the registry names it
        {"gone (\\\\srv) (Y:)", "Y:/", NODE_NET_DRIVE, 1},
    }; // X: is mounted nowhere
    expectRows(view, expected);

    probe.setItemState(true, probe.rowOf(QStringLiteral("Z:/")));
    EXPECT_EQ(probe.ok(), QStringList({path("mnt/data")}));
    probe.setItemState(true, probe.rowOf(QStringLiteral("Y:/")));
    EXPECT_EQ(probe.ok(), QStringList({path("mnt/data")}));
    const QString warning =
        QStringLiteral("a chosen path is no longer there and is left out: ") + path("mnt/gone");
    const QStringList found = LogText().split(QLatin1Char('\n')).filter(warning);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.front().contains(QStringLiteral("[WARN]"))) << found.front().toStdString();
    // The whole Computer: the root level, each drive as its mount point.
    probe.setItemState(true, 0);
    EXPECT_EQ(probe.ok(), QStringList({path("vol"), desktop(), path("mnt/data")}));
    // After a refresh of the root the drives still stand for their mount points.
    EXPECT_FALSE(view.rebuildRootLists());
    EXPECT_EQ(probe.ok(), QStringList({path("vol"), desktop(), path("mnt/data")}));

    // Single selection: the chosen drive, as its mount point.
    CFolvaneWidget single;
    single.setSingleMode(1);
    CFolvaneTreeProbe one(single);
    one.initRoots();
    one.selectRow(one.rowOf(QStringLiteral("Z:/")));
    EXPECT_EQ(one.ok(), QStringList({path("mnt/data")}));
}

// What OK prints holds each path once: a share mapped under two letters gets one
// row, a share whose mount point is a Computer item gets none, and a folder
// reached both through a drive and through its network drive's row is printed once.
TEST_F(RootLevelTest, EachPrintedPathOnce)
{
    ASSERT_TRUE(QDir().mkpath(path("vol")));
    ASSERT_TRUE(QDir().mkpath(path("top/data")));
    ASSERT_TRUE(QDir().mkpath(desktop()));
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\n"
                              "RemotePath=\\\\srv\\data\n"
                              "[HKEY_USERS\\S-1-5-21-2\\Network\\Y]\n"
                              "RemotePath=\\\\SRV\\DATA\n");
    const QString mount = path("top/data");
    struct Case
    {
        const char* name;
        QString computer;
        std::vector<Row> driveRows;
        QStringList wholeComputer; // OK with Computer checked
        QStringList rebuilt;       // the root level read again
    };
    const std::vector<Case> cases = {
        {"one share under two letters",
         QStringLiteral("Volume\t%1\n").arg(path("vol")),
         {{"data (\\\\srv) (Z:)", "Z:/", NODE_NET_DRIVE, 1}},
         {path("vol"), desktop(), mount},
         {path("vol"), desktop(), "Z:/"}},
        {"the share's mount point is a Computer item",
         QStringLiteral("Data\t%1\n").arg(mount),
         {},
         {mount, desktop()},
         {mount, desktop()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shell = installShell(c.computer);
        shell->mountedAt.insert(QStringLiteral("\\\\srv\\data"), mount);
        CFolvaneWidget dialog(1, CHECK_ALL);
        CFolvaneTreeProbe probe(dialog);
        probe.initRoots();
        CFolvaneWidgetProbe view(dialog);
        const std::vector<platform::ShellItem> items = shell->items();
        std::vector<Row> expected = {{"Computer", "Computer", NODE_DIR, 0},
                                     {QString::fromStdWString(items.at(0).displayName),
                                      QString::fromStdWString(items.at(0).parsingName), NODE_EMPTY_DIR, 1},
                                     {desktopName(), desktop(), NODE_EMPTY_DIR, 1}};
        expected.insert(expected.end(), c.driveRows.begin(), c.driveRows.end());
        expectRows(view, expected);
        probe.setItemState(true, 0);
        EXPECT_EQ(probe.ok(), c.wholeComputer);
        // The network drives join the root lists only when read again.
        EXPECT_EQ(view.rebuildRootLists(), c.driveRows.empty());
        EXPECT_EQ(view.rootPaths(), c.rebuilt);
    }

    // The mount point reached through a drive and through the network drive's row.
    installShell(QStringLiteral("Top\t%1\n").arg(path("top")))
        ->mountedAt.insert(QStringLiteral("\\\\srv\\data"), mount);
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    probe.initRoots();
    probe.openOrClose(true, probe.rowOf(path("top")));
    ASSERT_TRUE(probe.waitLoaded());
    probe.setItemState(true, probe.rowOf(mount));
    probe.setItemState(true, probe.rowOf(QStringLiteral("Z:/")));
    EXPECT_EQ(probe.ok(), QStringList({mount}));
}

// At OK a network drive's share is looked up in the mounts again: a share that
// is no longer mounted where the row found it is left out with a WARN line,
// though the folder of its old mount point is still there.
TEST_F(RootLevelTest, ANetworkDriveUnmountedSinceItWasListedIsLeftOut)
{
    ASSERT_TRUE(QDir().mkpath(path("vol")));
    ASSERT_TRUE(QDir().mkpath(path("mnt/data")));
    ASSERT_TRUE(QDir().mkpath(path("mnt/elsewhere")));
    writeFile("registry.ini", "[HKEY_USERS\\S-1-5-21-1\\Network\\Z]\n"
                              "RemotePath=\\\\srv\\data\n");
    auto shell = installShell(QStringLiteral("Volume\t%1\n").arg(path("vol")));
    const QString share = QStringLiteral("\\\\srv\\data");
    shell->mountedAt.insert(share, path("mnt/data"));
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneTreeProbe probe(dialog);
    probe.initRoots();
    const int row = probe.rowOf(QStringLiteral("Z:/"));
    ASSERT_NE(row, -1);
    probe.setItemState(true, probe.rowOf(path("vol")));
    probe.setItemState(true, row);
    EXPECT_EQ(probe.ok(), QStringList({path("vol"), path("mnt/data")}));

    const QString warning = QStringLiteral("a chosen network drive is left out: its share ") + share +
                            QStringLiteral(" is no longer mounted at ") + path("mnt/data");
    for (const QString& now : {QString(), path("mnt/elsewhere")}) {
        SCOPED_TRACE(now.toStdString());
        shell->mountedAt.insert(share, now); // unmounted, or mounted somewhere else
        const int before = LogText().split(QLatin1Char('\n')).filter(warning).size();
        EXPECT_EQ(probe.ok(), QStringList({path("vol")}));
        const QStringList found = LogText().split(QLatin1Char('\n')).filter(warning);
        ASSERT_EQ(found.size(), before + 1);
        EXPECT_TRUE(found.back().contains(QStringLiteral("[WARN]"))) << found.back().toStdString();
    }
    // Mounted there again: the drive is handed out again.
    shell->mountedAt.insert(share, path("mnt/data"));
    EXPECT_EQ(probe.ok(), QStringList({path("vol"), path("mnt/data")}));
}

// A Computer description or a registry file that is a device or a FIFO is never
// read: the dialog is built at once, as without the file, and the refusal is logged.
TEST_F(RootLevelTest, DescriptionAndRegistryThatAreNoRegularFilesReadAsMissing)
{
    const QString fifo = path("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char* name;
        QString computer;
        QString registry;
    };
    const std::vector<Case> cases = {
        {"description /dev/zero", QStringLiteral("/dev/zero"), path("registry.ini")},
        {"description FIFO", fifo, path("registry.ini")},
        {"registry /dev/zero", path("computer.txt"), QStringLiteral("/dev/zero")},
        {"registry FIFO", path("computer.txt"), fifo},
    };
    writeFile("computer.txt", QStringLiteral("Volume\t%1\n").arg(path("vol")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(path("vol")));
    ASSERT_TRUE(QDir().mkpath(desktop()));
    platform::SetShellNamespace(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard computer("ZT_SHELL_COMPUTER", QFile::encodeName(c.computer));
        EnvGuard registry("ZT_REGISTRY", QFile::encodeName(c.registry));
        CFolvaneWidget dialog(0, CHECK_DIR_ONLY);
        CFolvaneWidgetProbe probe(dialog);
        probe.initRoots();
        std::vector<Row> expected = {{"Computer", "Computer", NODE_DIR, 0}};
        if (c.computer == path("computer.txt")) {
            expected.push_back({"Volume", path("vol"), NODE_EMPTY_DIR, 1});
        }
        expected.push_back({desktopName(), desktop(), NODE_EMPTY_DIR, 1});
        const std::vector<Row> actual = rows(probe);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(actual[i] == expected[i]) << i << ": " << actual[i].path.toStdString();
        }
    }
    const QStringList lines = LogText().split(QLatin1Char('\n'));
    for (const QString& refused : {QStringLiteral("/dev/zero"), fifo}) {
        const QString message = refused + QStringLiteral(" is not a regular file; it is not read.");
        const QStringList found = lines.filter(message);
        ASSERT_FALSE(found.isEmpty()) << message.toStdString();
        EXPECT_TRUE(found.front().contains(QStringLiteral("[ERROR]"))) << found.front().toStdString();
        EXPECT_TRUE(found.front().contains(QStringLiteral("<CFolvaneWidget::buildRootItems>")));
    }
}

} // namespace

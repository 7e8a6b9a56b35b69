#pragma once
// A picker over a private Computer: one drive, "Data", which is a folder in a
// temporary tree; an empty registry; a home with an empty Desktop folder. Plus a
// small script language for scenarios of clicks, disk changes and the marks
// and rows they must leave:
//
//   tree    d/ d/a.txt .h/x.txt     folders end in '/', everything else is a file
//   expand  d        collapse d     a click on the row's expander (waits for a background load)
//   check   d/a.txt  uncheck d      a click on the row's check box
//   select  d/a.txt                 a click on the row's name (single selection)
//   hidden  on|off                  the "Show hidden items" check box (waits for background tests)
//   touch P  mkdir P  rm P          changes on disk (rm removes a whole folder)
//   marks   d:p d/a.txt:x d/b:-     - unchecked, x checked, p partial, X checked and partial;
//                                   the node when it exists (and its record must agree), else the record
//   type    d:dir d/e:empty         dir, empty, file, net, unset; the node, else the record
//   rows    d d/a.txt               the rows below the Data row, in order
//   summary d:2                     the children's summary of a shown folder (0 all, 1 none, 2 mixed)
//   ok      d/a.txt d/b.txt         what OK returns, in order ("ok" alone: nothing)
//
// A path is relative to the Data folder; "." is Data itself, "/" is Computer
// and "~" the Desktop.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "envguard.h"
#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/cfolvanewidget.h"
#include "platform/shellnamespace.h"
#include "support/treeprobe.h"

class PickerFixture
{
public:
    PickerFixture()
    {
        platform::SetShellNamespace(nullptr);
        m_valid = m_dir.isValid() && QDir().mkpath(data()) && QDir().mkpath(path("home/Desktop"));
        m_home = std::make_unique<EnvGuard>("HOME", QFile::encodeName(path("home")));
        m_registry = std::make_unique<EnvGuard>("ZT_REGISTRY", QFile::encodeName(path("registry.ini")));
        m_computer = std::make_unique<EnvGuard>("ZT_SHELL_COMPUTER", QFile::encodeName(path("computer.txt")));
        describeComputer({{QStringLiteral("Data"), data()}});
    }
    ~PickerFixture() { platform::SetShellNamespace(nullptr); }

    bool valid() const { return m_valid; }
    QString path(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString data() const { return path(QStringLiteral("data")); }
    // A script path: "." is Data, anything else lies below it.
    QString dataPath(const QString& relative) const
    {
        return relative == QLatin1String(".") ? data() : data() + QLatin1Char('/') + relative;
    }

    // Computer's items, as (display name, path) pairs.
    void describeComputer(const std::vector<std::pair<QString, QString>>& items)
    {
        QFile file(path(QStringLiteral("computer.txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ADD_FAILURE() << "cannot write the Computer description";
            return;
        }
        for (const auto& item : items) {
            file.write((item.first + QLatin1Char('\t') + item.second + QLatin1Char('\n')).toUtf8());
        }
    }

    // Entries below Data: a trailing '/' makes a folder.
    void makeTree(const QStringList& entries)
    {
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                EXPECT_TRUE(QDir().mkpath(dataPath(entry.chopped(1)))) << entry.toStdString();
            } else {
                touch(entry);
            }
        }
    }
    void touch(const QString& relative)
    {
        const QString file = dataPath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    void remove(const QString& relative)
    {
        const QString target = dataPath(relative);
        if (QFileInfo(target).isDir()) {
            EXPECT_TRUE(QDir(target).removeRecursively()) << target.toStdString();
        } else {
            EXPECT_TRUE(QFile::remove(target)) << target.toStdString();
        }
    }

    // A dialog with its root level built; single selection when multi is false.
    std::unique_ptr<CFolvaneWidget> makeDialog(int showFiles, int checkMode, bool multi = true)
    {
        std::unique_ptr<CFolvaneWidget> dialog;
        if (multi) {
            dialog = std::make_unique<CFolvaneWidget>(showFiles, checkMode);
        } else {
            dialog = std::make_unique<CFolvaneWidget>();
            dialog->setSingleMode(showFiles);
        }
        CFolvaneTreeProbe(*dialog).initRoots();
        return dialog;
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    std::unique_ptr<EnvGuard> m_home;
    std::unique_ptr<EnvGuard> m_registry;
    std::unique_ptr<EnvGuard> m_computer;
};

// Runs a script against a dialog of the fixture; failures name the line.
class PickerScript
{
public:
    PickerScript(PickerFixture& fixture, CFolvaneWidget& dialog) : m_fixture(fixture), m_probe(dialog) {}

    void run(const QString& script)
    {
        int number = 0;
        for (const QString& raw : script.split(QLatin1Char('\n'))) {
            ++number;
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
                continue;
            }
            SCOPED_TRACE(QStringLiteral("line %1: %2").arg(number).arg(line).toStdString());
            QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
            const QString verb = words.takeFirst();
            step(verb, words);
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

    CFolvaneTreeProbe& probe() { return m_probe; }

    // Makes the script's "tree" lines, for a dialog whose root level must see them.
    static void makeTrees(PickerFixture& fixture, const QString& script)
    {
        for (const QString& raw : script.split(QLatin1Char('\n'))) {
            QStringList words = raw.trimmed().split(QRegularExpression(QStringLiteral("\\s+")));
            if (words.size() > 1 && words.takeFirst() == QLatin1String("tree")) {
                fixture.makeTree(words);
            }
        }
    }

    QString absolute(const QString& token) const
    {
        if (token == QLatin1String("/")) {
            return m_probe.root()->strPath;
        }
        if (token == QLatin1String("~")) {
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        }
        return m_fixture.dataPath(token);
    }

    // The node shown for a script path, or the record kept for it.
    TreeRecord* record(const QString& token) const
    {
        const QString target = absolute(token);
        std::function<TreeRecord*(TreeRecord*)> find = [&](TreeRecord* at) -> TreeRecord* {
            if (at->strPath == target) {
                return at;
            }
            if (at->pChildren) {
                for (const std::unique_ptr<TreeRecord>& child : *at->pChildren) {
                    if (TreeRecord* hit = find(child.get())) {
                        return hit;
                    }
                }
            }
            return nullptr;
        };
        return find(m_probe.root()->pRecord);
    }
    TreeNode* node(const QString& token) const
    {
        const QString target = absolute(token);
        std::function<TreeNode*(TreeNode*)> find = [&](TreeNode* at) -> TreeNode* {
            if (at->strPath == target) {
                return at;
            }
            if (at->pChildren) {
                for (const std::unique_ptr<TreeNode>& child : *at->pChildren) {
                    if (TreeNode* hit = find(child.get())) {
                        return hit;
                    }
                }
            }
            return nullptr;
        };
        return find(m_probe.root());
    }

    // The rows below the Data row, as script paths.
    QStringList rowsBelowData() const
    {
        QStringList out;
        const int at = m_probe.rowOf(m_fixture.data());
        if (at < 0) {
            return out;
        }
        const std::vector<TreeNode*>& rows = m_probe.rows();
        const int depth = rows[static_cast<std::size_t>(at)]->nDepth;
        for (std::size_t i = static_cast<std::size_t>(at) + 1; i < rows.size() && rows[i]->nDepth > depth;
             ++i) {
            out << rows[i]->strPath.mid(m_fixture.data().size() + 1);
        }
        return out;
    }

private:
    static QString markOf(bool checked, bool partial)
    {
        return checked ? (partial ? QStringLiteral("X") : QStringLiteral("x"))
                       : (partial ? QStringLiteral("p") : QStringLiteral("-"));
    }
    static QString typeName(ENUM_NODE_TYPE type)
    {
        switch (type) {
        case NODE_FILE:
            return QStringLiteral("file");
        case NODE_DIR:
            return QStringLiteral("dir");
        case NODE_EMPTY_DIR:
            return QStringLiteral("empty");
        case NODE_NET_DRIVE:
            return QStringLiteral("net");
        default:
            return QStringLiteral("unset");
        }
    }

    int rowFor(const QString& token)
    {
        const int row = m_probe.rowOf(absolute(token));
        EXPECT_GE(row, 0) << "no row for " << token.toStdString();
        return row;
    }

    void step(const QString& verb, const QStringList& args)
    {
        if (verb == QLatin1String("tree")) {
            m_fixture.makeTree(args);
        } else if (verb == QLatin1String("expand") || verb == QLatin1String("collapse")) {
            const int row = rowFor(args.value(0));
            if (row >= 0) {
                m_probe.openOrClose(verb == QLatin1String("expand"), row);
                ASSERT_TRUE(m_probe.waitLoaded()) << "the background load did not end";
            }
        } else if (verb == QLatin1String("check") || verb == QLatin1String("uncheck")) {
            const int row = rowFor(args.value(0));
            if (row >= 0) {
                m_probe.setItemState(verb == QLatin1String("check"), row);
            }
        } else if (verb == QLatin1String("select")) {
            const int row = rowFor(args.value(0));
            if (row >= 0) {
                m_probe.selectRow(row);
            }
        } else if (verb == QLatin1String("hidden")) {
            m_probe.showHidden(args.value(0) == QLatin1String("on"));
            ASSERT_TRUE(m_probe.waitLoaded()) << "the background tests did not end";
        } else if (verb == QLatin1String("touch")) {
            for (const QString& a : args) {
                m_fixture.touch(a);
            }
        } else if (verb == QLatin1String("mkdir")) {
            for (const QString& a : args) {
                EXPECT_TRUE(QDir().mkpath(m_fixture.dataPath(a)));
            }
        } else if (verb == QLatin1String("rm")) {
            for (const QString& a : args) {
                m_fixture.remove(a);
            }
        } else if (verb == QLatin1String("marks") || verb == QLatin1String("type")) {
            for (const QString& a : args) {
                const int colon = a.lastIndexOf(QLatin1Char(':'));
                ASSERT_GT(colon, 0) << a.toStdString();
                const QString token = a.left(colon);
                const QString want = a.mid(colon + 1);
                const TreeNode* n = node(token);
                const TreeRecord* r = n != nullptr ? n->pRecord : record(token);
                ASSERT_NE(r, nullptr) << "no record for " << token.toStdString();
                if (verb == QLatin1String("marks")) {
                    const QString got =
                        n != nullptr ? markOf(n->bChecked, n->bPartial) : markOf(r->bChecked, r->bPartial);
                    EXPECT_EQ(got.toStdString(), want.toStdString()) << token.toStdString();
                    EXPECT_EQ(markOf(r->bChecked, r->bPartial).toStdString(), got.toStdString())
                        << "record and node differ: " << token.toStdString();
                } else {
                    EXPECT_EQ(typeName(n != nullptr ? n->eType : r->eType).toStdString(), want.toStdString())
                        << token.toStdString();
                }
            }
        } else if (verb == QLatin1String("summary")) {
            for (const QString& a : args) {
                const int colon = a.lastIndexOf(QLatin1Char(':'));
                ASSERT_GT(colon, 0) << a.toStdString();
                TreeNode* n = node(a.left(colon));
                ASSERT_NE(n, nullptr) << "no node for " << a.toStdString();
                EXPECT_EQ(m_probe.childrenState(n), a.mid(colon + 1).toInt()) << a.toStdString();
            }
        } else if (verb == QLatin1String("rows")) {
            EXPECT_EQ(rowsBelowData().join(QLatin1Char(' ')).toStdString(),
                      args.join(QLatin1Char(' ')).toStdString());
        } else if (verb == QLatin1String("ok")) {
            QStringList want;
            for (const QString& a : args) {
                want << absolute(a);
            }
            EXPECT_EQ(m_probe.ok().join(QLatin1Char('\n')).toStdString(),
                      want.join(QLatin1Char('\n')).toStdString());
        } else {
            FAIL() << "unknown step " << verb.toStdString();
        }
    }

    PickerFixture& m_fixture;
    CFolvaneTreeProbe m_probe;
};

#include "folvane_ui/rootlevel.h"

#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <memory>
#include <vector>

#include "folvane_ui/netdrives.h"
#include "foundation/logstream.h"
#include "platform/inputfile.h"
#include "platform/shellnamespace.h"

namespace {

QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// A parsing name as the root level's path: forward slashes where the shell
// separates with backslashes; elsewhere a backslash belongs to a name and stays.
QString pathOfParsingName(QString path)
{
    if (platform::kParsingNamesUseBackslashes) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return path;
}

} // namespace

namespace folvane {

void logRefusedInputFiles()
{
    platform::SetInputFileReporter([](const std::string& message) {
        ZT_LOG_ERROR("CFolvaneWidget::buildRootItems") << QString::fromStdString(message).toStdWString();
    });
}

QString desktopPath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return QString();
    }
    return pathOfParsingName(path);
}

void enumComputerItems(QStringList* names, QStringList* paths)
{
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    if (!shell) {
        return;
    }
    for (const platform::ShellItem& item : shell->ComputerItems()) {
        if ((item.attributes & platform::kShellAttrFileSystem) == 0) {
            continue;
        }
        QString path = pathOfParsingName(fromWide(item.parsingName));
        const QString name = fromWide(item.displayName);
        if (name.isEmpty()) {
            continue;
        }
        if (path.isEmpty()) {
            // A drive redirected from a remote-desktop client: named after its letter.
            const QString letter = name.right(1);
            if (letter < QLatin1String("C") || letter > QLatin1String("Z")) {
                continue;
            }
            path = QStringLiteral("\\\\tsclient\\") + letter;
            if (!shell->FolderExists(path.toStdWString()) || paths->contains(path)) {
                continue;
            }
        }
        // Only a folder shortcut is redirected through its target.lnk.
        if (item.isFolderShortcut) {
            const QFileInfo link(path + QStringLiteral("/target.lnk"));
            if (link.isSymLink()) {
                path = link.symLinkTarget();
            }
        }
        names->append(name);
        paths->append(path);
    }
}

std::vector<NetDriveInfo> listedNetDrives(const QStringList& printed,
                                          const std::function<bool(const QString&)>& takeRowPath)
{
    std::vector<NetDriveInfo> drives;
    getNetDrives(&drives);
    QSet<QString> printedPaths(printed.begin(), printed.end());
    std::vector<NetDriveInfo> listed;
    for (NetDriveInfo& drive : drives) {
        if (printedPaths.contains(drive.strMountPoint) || !takeRowPath(drive.strDrive + QLatin1Char('/'))) {
            continue;
        }
        printedPaths.insert(drive.strMountPoint);
        listed.push_back(std::move(drive));
    }
    return listed;
}

QString rootEntryTestPath(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isSymLink()) {
        return path + QStringLiteral("/.");
    }
    return path;
}

QString emptinessTestPath(const TreeNode* node)
{
    const bool rootLevel = node->pParent != nullptr && node->pParent->nIconKind == 0;
    return rootLevel ? rootEntryTestPath(node->strPath) : node->strPath;
}

ENUM_NODE_TYPE rootEntryKind(const QString& path, const ListingRules& rules)
{
    bool skip = false;
    return entryKind(QFileInfo(path), EntryPass::RootItem, rules, &skip);
}

bool rebuildRootLists(RootLists* lists, const QString& desktopName)
{
    logRefusedInputFiles();
    QStringList names;
    QStringList paths;
    enumComputerItems(&names, &paths);

    const QString desktop = desktopPath();
    if (!desktop.isEmpty() && !paths.contains(desktop)) {
        names.append(desktopName);
        paths.append(desktop);
    }

    QHash<QString, NetDriveMount> mounts;
    QStringList taken = paths;
    const auto take = [&taken](const QString& path) {
        if (taken.contains(path)) {
            return false;
        }
        taken.append(path);
        return true;
    };
    for (const NetDriveInfo& drive : listedNetDrives(paths, take)) {
        const QString path = drive.strDrive + QLatin1Char('/');
        names.append(drive.strLabel);
        paths.append(path);
        lists->listNetDrivePaths.append(path);
        mounts.insert(path, {drive.strRemotePath, drive.strMountPoint});
    }
    // A share mounted elsewhere changes no row, but what its row stands for.
    lists->netDriveMounts = mounts;

    if (lists->listRootPaths == paths) {
        return true;
    }
    lists->listRootPaths = paths;
    lists->listRootNames = names;
    return false;
}

} // namespace folvane

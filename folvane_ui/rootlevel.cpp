#include "folvane_ui/rootlevel.h"

#include <QFileInfo>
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

    std::vector<NetDriveInfo> drives;
    getNetDrives(&drives);
    QHash<QString, QString> mounts;
    for (const NetDriveInfo& drive : drives) {
        const QString path = drive.strDrive + QLatin1Char('/');
        if (!paths.contains(path)) {
            names.append(drive.strLabel);
            paths.append(path);
            lists->listNetDrivePaths.append(path);
            mounts.insert(path, drive.strMountPoint);
        }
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

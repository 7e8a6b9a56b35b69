#include "folvane_ui/resultpaths.h"

#include <QSet>
#include <string>
#include <vector>

#include "foundation/logstream.h"
#include "platform/fileattr.h"
#include "platform/shellnamespace.h"

namespace {

// Where each chosen network drive's share is mounted now, in the order of the
// chosen paths, asked of the mounts once for all of them.
std::vector<QString> mountPointsNow(const QStringList& paths, int first,
                                    const QHash<QString, NetDriveMount>& netDrives)
{
    std::vector<std::wstring> shares;
    for (int i = first; i < paths.size(); ++i) {
        const auto drive = netDrives.find(paths.at(i));
        if (drive != netDrives.end()) {
            shares.push_back(drive->strRemotePath.toStdWString());
        }
    }
    std::vector<QString> points(shares.size());
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    if (shell && !shares.empty()) {
        const std::vector<std::wstring> found = shell->ShareMountPoints(shares);
        Q_ASSERT(found.size() == shares.size());
        for (std::size_t i = 0; i < found.size() && i < points.size(); ++i) {
            points[i] = QString::fromStdWString(found[i]);
        }
    }
    return points;
}

} // namespace

namespace folvane {

void finishResult(QStringList* paths, int first, const QHash<QString, NetDriveMount>& netDrives)
{
    Q_ASSERT(first >= 0 && first <= paths->size());
    const std::vector<QString> mountedNow = mountPointsNow(*paths, first, netDrives);
    std::size_t nextDrive = 0;
    QSet<QString> handedOut;
    int kept = first;
    for (int i = first; i < paths->size(); ++i) {
        const QString chosen = paths->at(i);
        QString path = chosen;
        const auto drive = netDrives.find(chosen);
        if (drive != netDrives.end()) {
            path = drive->strMountPoint;
            if (mountedNow[nextDrive++] != path) {
                ZT_LOG_WARN("CFolvaneWidget::slt_getCheckPath")
                    << (QStringLiteral("a chosen network drive is left out: its share ") +
                        drive->strRemotePath + QStringLiteral(" is no longer mounted at ") + path)
                           .toStdWString();
                continue;
            }
        }
        if (platform::EntryIsMissing(path.toStdWString())) {
            ZT_LOG_WARN("CFolvaneWidget::slt_getCheckPath")
                << (QStringLiteral("a chosen path is no longer there and is left out: ") + path)
                       .toStdWString();
            continue;
        }
        if (handedOut.contains(path)) {
            continue;
        }
        handedOut.insert(path);
        (*paths)[kept++] = path;
    }
    paths->erase(paths->begin() + kept, paths->end());
}

} // namespace folvane

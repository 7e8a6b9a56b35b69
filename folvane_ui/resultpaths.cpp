/*
 * Turns the chosen paths into openable ones in place: each is swapped for its mount point if it
 * has one, tested on disk, and kept or dropped.
 */
#include "folvane_ui/resultpaths.h"

#include "foundation/logstream.h"
#include "platform/fileattr.h"

namespace folvane {

void finishResult(QStringList* paths, int first, const QHash<QString, QString>& netDriveMounts)
{
    Q_ASSERT(first >= 0 && first <= paths->size());
    // Never passes i, so each write lands on a slot already read.
    int kept = first;
    for (int i = first; i < paths->size(); ++i) {
        const QString chosen = paths->at(i);
        const QString path = netDriveMounts.value(chosen, chosen);
        if (platform::EntryIsMissing(path.toStdWString())) {
            ZT_LOG_WARN("CFolvaneWidget::slt_getCheckPath")
                << (QStringLiteral("a chosen path is no longer there and is left out: ") + path)
                       .toStdWString();
            continue;
        }
        (*paths)[kept++] = path;
    }
    paths->erase(paths->begin() + kept, paths->end());
}

} // namespace folvane

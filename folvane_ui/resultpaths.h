#pragma once
// The last step of what OK hands to the host: every path must be one that a
// program can open now. GUI thread; one file-system test per path handed out.
#include <QHash>
#include <QString>
#include <QStringList>

namespace folvane {

// From index first on: a network drive's row path becomes its share's mount
// point (netDriveMounts, as the root level found it), and a path that is no
// longer there is left out, with a WARN line each.
void finishResult(QStringList* paths, int first, const QHash<QString, QString>& netDriveMounts);

} // namespace folvane

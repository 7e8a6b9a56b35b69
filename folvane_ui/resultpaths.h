#pragma once
// The last step of what OK hands to the host: every path must be one that a
// program can open now, and each is handed out once. GUI thread; one read of
// the mounts for the chosen network drives, one file-system test per path.
#include <QHash>
#include <QString>
#include <QStringList>

#include "folvane_ui/rootlevel.h"

namespace folvane {

// From index first on: a network drive's row path becomes its share's mount
// point as the root level found it, and is left out when the mounts no longer
// have the share there; a path that is no longer there is left out; each with a
// WARN line. A path handed out already (the same folder reached two ways) is
// not handed out again.
void finishResult(QStringList* paths, int first, const QHash<QString, NetDriveMount>& netDrives);

} // namespace folvane

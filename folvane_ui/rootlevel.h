#pragma once
// The root level's entries: the items the shell lists under Computer, the
// Desktop and the mapped network drives, as names and paths in display order.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "folvane_ui/listingrules.h"
#include "folvane_ui/netdriveinfo.h"
#include "folvane_ui/treenode.h"

// What a network drive's row stands for: its share, and where that was mounted
// when the root level was read.
struct NetDriveMount
{
    QString strRemotePath;
    QString strMountPoint;
};

struct RootLists
{
    QStringList listRootNames;
    QStringList listRootPaths;
    QStringList listNetDrivePaths; // every network drive path a refresh has seen
    // A network drive row's path (such as Z:/) to its share and mount point.
    QHash<QString, NetDriveMount> netDriveMounts;
};

namespace folvane {

// Sends the refusals of the Computer description and the registry file, which
// the root level reads, to the log.
void logRefusedInputFiles();

// The Desktop folder as it stands (not made canonical, links not resolved);
// empty when there is no such folder, so the root level shows no row for it.
QString desktopPath();
// Appends Computer's kept items, as name and path, by the root level's rules;
// a redirected drive already in paths is not taken again.
void enumComputerItems(QStringList* names, QStringList* paths);
// The reachable network drives that get a row after the root level's other
// paths: one row per printed path, so a drive is left out when its share's
// mount point is among printed or is an earlier drive's (one share under two
// letters, or the share listed as a Computer item); takeRowPath then decides on
// its row path (such as Z:/): false when that is taken, else it is taken now.
std::vector<NetDriveInfo> listedNetDrives(const QStringList& printed,
                                          const std::function<bool(const QString&)>& takeRowPath);
// The path whose emptiness test stands for a root-level entry's (an item below
// Computer). Such an item that is a link is listed through its link, while the
// test never follows a link that is a path's last component (inside folders a
// link stays empty, so no loop can form): the link becomes an inner component
// ("/." after it). Any other path is its own.
QString rootEntryTestPath(const QString& path);
// The path whose emptiness test stands for a node's: rootEntryTestPath for an
// entry of the root level (its parent is Computer), else its own.
QString emptinessTestPath(const TreeNode* node);
// The kind a new root-level entry gets when a refresh finds it, before its
// emptiness test: a folder (a link to one too) is NODE_DIR, to be tested at
// emptinessTestPath, a file is NODE_FILE, anything else NODE_UNSET.
ENUM_NODE_TYPE rootEntryKind(const QString& path, const ListingRules& rules);
// Reads the root level again into lists; true when its paths are unchanged
// (the lists then keep their names).
bool rebuildRootLists(RootLists* lists, const QString& desktopName);

} // namespace folvane

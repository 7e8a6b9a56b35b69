#pragma once
// The root level's entries: the items the shell lists under Computer, the
// Desktop and the mapped network drives, as names and paths in display order.
#include <QHash>
#include <QString>
#include <QStringList>

struct RootLists
{
    QStringList listRootNames;
    QStringList listRootPaths;
    QStringList listNetDrivePaths; // every network drive path a refresh has seen
    // A network drive row's path (such as Z:/) to where its share is mounted here.
    QHash<QString, QString> netDriveMounts;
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
// Reads the root level again into lists; true when its paths are unchanged
// (the lists then keep their names).
bool rebuildRootLists(RootLists* lists, const QString& desktopName);

} // namespace folvane

#pragma once
// Mapped network drives: read from every loaded user profile in the registry,
// kept when their share can be reached, labelled as Explorer labels them.
#include <QString>
#include <vector>

#include "folvane_ui/netdriveinfo.h"
#include "platform/registry.h"

namespace folvane {

// The reachable mapped drives with their labels; false when there are none.
bool getNetDrives(std::vector<NetDriveInfo>* drives);
bool readNetDrivesFromRegistry(std::vector<NetDriveInfo>* drives);
long enumRegSubKeys(platform::RegRoot root, const QString& subKey, std::vector<QString>* names);
QString getDriveLabel(const QString& remotePath);

} // namespace folvane

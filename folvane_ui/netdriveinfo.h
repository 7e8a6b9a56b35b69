#pragma once
// One mapped network drive as read from the registry.
#include <QString>

struct NetDriveInfo
{
    QString strDrive;      // the drive letter and a colon, such as Z:
    QString strRemotePath; // the value "RemotePath": the share's path
    QString strLabel;      // the display label; empty until labelled
    QString strMountPoint; // where the share is mounted here: what a chosen drive stands for
};

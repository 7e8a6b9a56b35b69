#pragma once
// The kit's static utilities. The operations are grouped by job over several
// source files (settings and language, log set-up, pipe messages, system, text).
#include <QString>

#include "foundation/ztypes.h"

class CommonUtils
{
public:
    // INI settings files. Readers fail only for an empty file name; a missing
    // key reads as false (GetIniInt) or as an empty string (the string readers).
    static bool GetIniInt(QString file, QString group, QString key, int* value);
    static bool GetIniString(QString file, QString group, QString key, QString* value);
    static bool GetIniString_GB2312(QString file, QString group, QString key, QString* value);
    static bool GetIniString_GBK(QString file, QString group, QString key, QString* value);
    static bool GetIniString_UTF8(QString file, QString group, QString key, QString* value);
    // Writers fail for an empty file name and when the file cannot be written.
    static bool SetIniString(QString file, QString group, QString key, QString value);
    static bool ResetIniString(QString file, QString group, QString key, QString value, bool clear);
    static bool SetIniInt(QString file, QString group, QString key, int value);

    // The host executable's folder: forward slashes, no trailing slash.
    static QString Get_App_Dir();
    // Resource folder of the kit's XML files for the configured language;
    // an unrecognised language is written back as "Chinese".
    static QString GetXmlPath();
    // The raw Language value of UiCommonSetting.ini (empty when absent); never writes.
    static QString getLanguage();

    static QString ZStringToQString(ZString text);
    static ZString QStringToZString(QString text);

private:
    CommonUtils() = delete;
};

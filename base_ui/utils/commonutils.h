#pragma once
// The kit's static utilities. The operations are grouped by job over several
// source files (settings and language, log set-up, pipe messages, system, text).
#include <QString>
#include <QStringList>
#include <QtGui/qwindowdefs.h>
#include <cstdint>
#include <string>

#include "foundation/ztypes.h"

class QDomElement;
class QFontMetrics;
class QObject;

namespace ZT {
namespace LocalSocket {
class Client;
} // namespace LocalSocket
} // namespace ZT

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

    // Log set-up from the group Log of UiCommonSetting.ini (Synch, Level, Size).
    static void Set_Log_Name(const QString& name);
    static void Set_Log_Level(int level);    // clamped to 0..5
    static void Set_Log_Size(int megabytes); // negative: the default of 10
    static void Update_Log_ini();
    static void setLogPath(QString path);
    // Appends stderr and stdout to name + ".stderr" / ".stdout"; empty name: nothing.
    static void RedirectStdOutErr(const QString& name);

    // One message per connection to a local server: UTF-16LE code units, no header.
    static int sendMessage(QString serverName, QString message);                               // 0 or -1
    static int clientWriteToServer(ZT::LocalSocket::Client* client, const std::wstring& text); // 0 or -1

    // Programs beside the host, the file manager, the machine and the session.
    static void Run_Cmd_Exe(QString name, QString argument);
    static void Run_ToolManage_Cmd(QString target, QString argument);
    static bool Run_Exe(QString first, QString second); // always false
    static bool openWinDir(QString path);               // shows the folder that holds the item
    static bool openWinPath(QString path);              // opens the folder
    static bool is64BitSystem();
    static bool rebootSysterm();
    static bool EnablePrivilege(void* token, const wchar_t* name);
    static void bringToFront(WId window);
    static void Sleep(std::uint32_t milliseconds);
    static void SafeDelete(QObject* object);
    static QString getCurrentSessionId();
    static QString Get_User_Name();
    static bool IsRootUser();

    // Text layout, the locale codec and base64.
    static QStringList getLabelLines(QString text, int firstWidth, int width, const QFontMetrics& metrics);
    static QString getWrappedText(QString text, std::uint32_t width, const QFontMetrics& metrics,
                                  const QString& separator);
    static QString getFontFamily();
    static void setCodecForLocale(QString name);
    static std::string ParseBase64(QString text);
    static QString StringToBase64(std::string bytes);

    // Process-wide values for the embedding program; the kit gives them no meaning.
    static QString getAuxText();
    static void setAuxText(QString text);
    static int getIntValue();
    static void setIntValue(int value);
    static bool getOptionFlag();
    static void setOptionFlag(bool flag);
    static QString getStoredText();
    static void setStoredText(QString text);
    // The description of key in the language's description file; the key when there is none.
    static QString getDefendDesc(QString key);
    static bool getElementAttribute(QDomElement element, QString name, QString* value);
    static int getShowInfo(int option, QString productName, QString ignored, QString userName); // 0

private:
    CommonUtils() = delete;
};

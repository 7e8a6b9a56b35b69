// CommonUtils: programs beside the host, the file manager, the machine and the session.
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "base_ui/utils/commonutils.h"
#include "foundation/logstream.h"
#include "platform/environment.h"
#include "platform/privilege.h"
#include "platform/starter.h"
#include "platform/sysinfo.h"

namespace {

const char* const kToolManager = "ZiVizerAvavar.exe";
const wchar_t* const kShutdownPrivilege = L"SeShutdownPrivilege";

std::vector<std::string> Utf8List(const QStringList& arguments)
{
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) {
        list.push_back(argument.toUtf8().toStdString());
    }
    return list;
}

bool StartDetached(const QString& program, const QStringList& arguments)
{
    // Program and arguments travel as separate UTF-8 strings, so a path with spaces is not split
    // here and needs no quotes.
    return platform::CurrentStarter()->StartDetached(program.toUtf8().toStdString(), Utf8List(arguments));
}

// A file:// URL, so that the file manager never reads the path as an option or a web address.
QString FolderUrl(const QString& folder)
{
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
        .toString(QUrl::FullyEncoded);
}

// The folder that holds the item ("/" holds itself).
QString ContainingFolder(const QString& path)
{
    // Cleaning drops a trailing slash first. Without it "/a/b/" would yield "/a/b" itself instead
    // of the holding folder "/a".
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean == "/") {
        return clean;
    }
    return QFileInfo(clean).absolutePath();
}

// Shared by openWinDir and openWinPath: logs, switches the redirection off around the start.
bool OpenInFileManager(const char* method, const QString& path, bool selectItem)
{
    if (path == "") {
        ZT_LOG_ERROR(method) << "path is null";
        return false;
    }
    ZT_LOG_TRACE(method) << "posit path" << path.toStdWString();
    const QString url = FolderUrl(selectItem ? ContainingFolder(path) : path);
    if (CommonUtils::is64BitSystem()) {
        void* oldValue = nullptr;
        if (!platform::DisableFsRedirection(&oldValue)) {
            return true;
        }
        StartDetached("xdg-open", {url});
        // The value handed out by DisableFsRedirection goes back here, right after the start, so
        // the switch covers nothing but that call.
        platform::RevertFsRedirection(oldValue);
    } else {
        StartDetached("xdg-open", {url});
    }
    // The result of the start is not passed on; false from this function means only that the path
    // was empty.
    return true;
}

} // namespace

void CommonUtils::Run_Cmd_Exe(QString name, QString argument)
{
    const QString path = Get_App_Dir() + "/" + name;
    if (!QFileInfo::exists(path)) {
        ZT_LOG_TRACE("CommonUtils::Run_Cmd_Exe") << "Path not exist." << path.toStdWString();
        return;
    }
    // The argument is passed as one list entry, even when it is empty or contains spaces.
    StartDetached(path, {argument});
}

void CommonUtils::Run_ToolManage_Cmd(QString target, QString argument)
{
    const QString targetPath = Get_App_Dir() + "/" + target;
    const QString toolPath = Get_App_Dir() + "/" + kToolManager;
    qDebug() << toolPath;
    qDebug() << targetPath;
    if (!QFileInfo::exists(toolPath)) {
        ZT_LOG_TRACE("CommonUtils::Run_ToolManage_Cmd") << "Path not exist." << toolPath.toStdWString();
        return;
    }
    if (!QFileInfo::exists(targetPath)) {
        ZT_LOG_TRACE("CommonUtils::Run_ToolManage_Cmd") << "Path not exist." << targetPath.toStdWString();
        return;
    }
    // The tool gets the target's full path as its first argument and the caller's text as its
    // second. Both files were checked above, so a missing one is logged and nothing starts.
    StartDetached(toolPath, {targetPath, argument});
}

bool CommonUtils::Run_Exe(QString /*first*/, QString /*second*/)
{
    return false;
}

bool CommonUtils::openWinDir(QString path)
{
    return OpenInFileManager("CommonUtils::openWinDir", path, true);
}

bool CommonUtils::openWinPath(QString path)
{
    return OpenInFileManager("CommonUtils::openWinPath", path, false);
}

bool CommonUtils::is64BitSystem()
{
    // Only these two architectures count; any other value gives false, and OpenInFileManager then
    // starts the file manager without touching the redirection.
    const int architecture = platform::NativeArchitecture();
    return architecture == platform::kArchitectureAmd64 || architecture == platform::kArchitectureIa64;
}

bool CommonUtils::rebootSysterm()
{
    ZT_LOG_TRACE("CommonUtils::rebootSysterm") << "reboot system!";
    platform::TokenHandle token = nullptr;
    // The token opened here is closed on each later way out, so a new early return needs its own
    // CloseToken.
    if (!platform::OpenProcessToken(&token)) {
        return false;
    }
    if (!platform::LookupPrivilege(kShutdownPrivilege)) {
        platform::CloseToken(token);
        return false;
    }
    // Without the privilege the system refuses the restart, so it is not asked for.
    if (!platform::EnablePrivilege(token, kShutdownPrivilege)) {
        platform::CloseToken(token);
        return false;
    }
    const bool requested = platform::RequestReboot();
    platform::CloseToken(token);
    return requested;
}

bool CommonUtils::EnablePrivilege(void* token, const wchar_t* name)
{
    if (name == nullptr) {
        return false;
    }
    return platform::EnablePrivilege(token, name);
}

void CommonUtils::bringToFront(WId window)
{
    // Only a window of this process can be raised; a foreign id is left alone.
    QWidget* widget = QWidget::find(window);
    if (widget == nullptr) {
        return;
    }
    // The id may belong to a child widget; window() climbs to its top-level window. That is shown
    // first, since a hidden one cannot come to the front.
    widget = widget->window();
    widget->show();
    widget->raise();
    widget->activateWindow();
}

void CommonUtils::Sleep(std::uint32_t milliseconds)
{
    // Blocks the calling thread, including its event loop. clientWriteToServer pauses this way
    // after each failed attempt, at most 5 * 500 ms = 2.5 seconds.
    QThread::msleep(milliseconds);
}

void CommonUtils::SafeDelete(QObject* object)
{
    if (object != nullptr) {
        // Deletion waits until control returns to the object's event loop, so this may be called
        // from one of its own slots. The caller's pointer is not cleared.
        object->deleteLater();
    }
}

QString CommonUtils::getCurrentSessionId()
{
    return QString::fromStdString(platform::SessionIdText());
}

QString CommonUtils::Get_User_Name()
{
    QStringList environment;
    for (const std::string& entry : platform::CurrentEnvironment()->Entries()) {
        environment << QString::fromUtf8(entry.c_str(), static_cast<int>(entry.size()));
    }
    const char* const patterns[] = {"USERNAME.*", "USER.*", "USERDOMAIN.*", "HOSTNAME.*", "DOMAINNAME.*"};
    // Patterns form the outer loop, so their order sets the priority, not the order of the
    // environment. "USER.*" accepts any entry that begins with USER, not just the variable of that
    // name.
    for (const char* pattern : patterns) {
        const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
        for (const QString& entry : environment) {
            if (!expression.match(entry).hasMatch()) {
                continue;
            }
            const QStringList parts = entry.split('=');
            // "USER=ann" splits into two parts and gives "ann". A value with its own "=" makes
            // three parts and is passed over. An empty value still makes two, so the result can be
            // an empty string.
            if (parts.size() == 2) {
                return parts.at(1);
            }
            // Only the first entry that matches a pattern is tried; after a bad split the search
            // moves on to the next pattern.
            break;
        }
    }
    return "unknown";
}

bool CommonUtils::IsRootUser()
{
    // The name comes from environment variables, which need not agree with the account, so the
    // effective user must be root as well. A root process with USERNAME=ann gives false.
    return Get_User_Name() == "root" && platform::EffectiveUserIsRoot();
}

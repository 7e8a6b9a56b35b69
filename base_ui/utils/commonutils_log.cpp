// CommonUtils: logging set-up from UiCommonSetting.ini and the standard-stream redirection.
#include <QString>
#include <sstream>

#include "base_ui/utils/commonutils.h"
#include "foundation/log.h"
#include "foundation/logstream.h"
#include "foundation/ztime.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/stdredirect.h"

namespace {

const char* const kLogGroup = "Log";
const int kDefaultLevel = 5;
const int kDefaultSizeMb = 10;

// Shared by setLogPath, which fills both values, and Set_Log_Name, which reads them. The flag
// decides, so even an empty path counts as set.
QString s_strLogPath;
bool s_bLogPathSet = false;

QString AppSettingsFile()
{
    return QString("%1/UiCommonSetting.ini").arg(CommonUtils::Get_App_Dir());
}

// Megabytes to the writer's 32-bit byte limit: computed in 64 bits and capped,
// so a large setting stays large instead of wrapping; a negative one is the default.
std::uint32_t SizeLimit(int megabytes)
{
    if (megabytes < 0) {
        megabytes = kDefaultSizeMb;
    }
    // A setting of 4294 gives 4,294,000,000 and fits; 4295 would pass 4,294,967,295 and is capped
    // there.
    const std::uint64_t bytes = static_cast<std::uint64_t>(megabytes) * 1000000ull;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

std::wstring TimePrefix()
{
    // Numbers are written without leading zeros, so a time can read 9:7:2.45.
    const ZT::Time now = ZT::Time::Now();
    std::wstringstream prefix;
    prefix << L"[" << now.year << L"-" << now.month << L"-" << now.day << L" " << now.hour << L":"
           << now.minute << L":" << now.second << L"." << now.milliseconds << L"]["
           << platform::CurrentProcessId() << L":" << platform::CurrentThreadId() << L"]";
    return prefix.str();
}

} // namespace

void CommonUtils::Set_Log_Name(const QString& name)
{
    QString settingsFile = AppSettingsFile();
    // A stored path wins over the name argument and also moves the settings file: "/a/b/x.log"
    // reads "/a/b/UiCommonSetting.ini".
    if (s_bLogPathSet) {
        ZT::Log::SetLogName(s_strLogPath.toStdWString());
        const int slash = s_strLogPath.lastIndexOf('/');
        const QString folder = slash >= 0 ? s_strLogPath.left(slash) : s_strLogPath;
        settingsFile = folder + "/UiCommonSetting.ini";
    } else {
        ZT::Log::SetLogName(name.toStdWString());
    }
    ZT::Log::SetStageCount(2);
    ZT::Log::SetEncoding(1);
    ZT::LogStream::SetAsyncFlushInterval(1);

    int synch = 0;
    // Synch 0 or an absent key selects asynchronous logging. Unlike Level and Size below, the
    // default is not written back to the file.
    if (!GetIniInt(settingsFile, kLogGroup, "Synch", &synch)) {
        synch = 0;
    }
    // Written in the mode in force before the switch below.
    ZT_LOG_TRACE("CommonUtils::Set_Log_Name") << "Set log AsyncMode: " << (synch == 0);
    ZT::LogStream::SetAsync(synch == 0);

    int level = kDefaultLevel;
    // GetIniInt also fails when only the key is absent; the default is then stored, so the next
    // start finds it in the file.
    if (!GetIniInt(settingsFile, kLogGroup, "Level", &level)) {
        level = kDefaultLevel;
        SetIniInt(settingsFile, kLogGroup, "Level", kDefaultLevel);
    }
    Set_Log_Level(level);

    int size = kDefaultSizeMb;
    if (!GetIniInt(settingsFile, kLogGroup, "Size", &size)) {
        size = kDefaultSizeMb;
        SetIniInt(settingsFile, kLogGroup, "Size", kDefaultSizeMb);
    }
    ZT::Log::SetMaxSize(SizeLimit(size));
}

void CommonUtils::Set_Log_Level(int level)
{
    // The trace shows the requested level, before clamping, and is issued while the previous level
    // is still in force.
    ZT_LOG_TRACE("CommonUtils::Set_Log_Level") << "Set log level: " << level;
    if (level < 0) {
        level = 0;
    } else if (level > 5) {
        level = 5;
    }
    ZT::LogStream::SetLevel(level);
}

void CommonUtils::Set_Log_Size(int megabytes)
{
    ZT_LOG_TRACE("CommonUtils::Set_Log_Size") << "Set log size: " << megabytes << "MB";
    ZT::Log::SetMaxSize(SizeLimit(megabytes));
}

void CommonUtils::Update_Log_ini()
{
    int level = kDefaultLevel;
    // Only Level is read again; asynchronous mode and size stay as they are. A failed read puts
    // level 5 in force and, unlike Set_Log_Name, leaves the file alone.
    if (!GetIniInt(AppSettingsFile(), kLogGroup, "Level", &level)) {
        level = kDefaultLevel;
        ZT_LOG_ERROR("CommonUtils::Update_Log_ini") << "update log level failed !";
    }
    Set_Log_Level(level);
}

void CommonUtils::setLogPath(QString path)
{
    // The path is only stored here. It takes effect at the next Set_Log_Name, so call this one
    // first.
    s_strLogPath = path;
    s_bLogPathSet = true;
}

void CommonUtils::RedirectStdOutErr(const QString& name)
{
    if (name.isEmpty()) {
        return;
    }
    // Taken once, before either redirection, so both start lines carry the same time and can be
    // matched across the two files. They also mark where a new run begins in files that are
    // appended to.
    const std::wstring prefix = TimePrefix();
    // A target that cannot be opened leaves the stream where it was.
    if (platform::RedirectStdErrToFile((name + ".stderr").toStdString())) {
        platform::WriteStdErr(prefix + L" stderr start\n");
    }
    if (platform::RedirectStdOutToFile((name + ".stdout").toStdString())) {
        platform::WriteStdOut(prefix + L" stdout start.\n");
    }
}

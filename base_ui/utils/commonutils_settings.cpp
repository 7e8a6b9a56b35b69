// CommonUtils: INI settings files, the application folder and the language.
#include "base_ui/utils/commonutils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "foundation/logstream.h"

namespace {

const char* const kLanguageGroup = "CommonSetting";
const char* const kLanguageKey = "Language";

// Far above any settings file; a device or a FIFO would never end or never answer.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

QString DefaultSettingsFile()
{
    return QString("%1/UiCommonSetting.ini").arg(CommonUtils::Get_App_Dir());
}

// True when the settings layer may open the file: it does not exist yet, or it
// is a regular file of bounded size. Anything else is logged and left alone.
bool IsUsableSettingsFile(const char* method, const QString& file)
{
    const QFileInfo info(file);
    if (!info.exists() || (info.isFile() && info.size() <= kMaxSettingsBytes)) {
        return true;
    }
    ZT_LOG_ERROR(method) << (file + " is not a regular file of at most " +
                             QString::number(kMaxSettingsBytes) + " bytes; it is not read.")
                                .toStdWString();
    return false;
}

// An unquoted comma makes the settings layer split a value into a list; the
// key's text is the whole line, so the pieces are joined back.
QString IniText(const QVariant& value)
{
    if (value.type() == QVariant::StringList) {
        return value.toStringList().join(", ");
    }
    return value.toString();
}

// A null codec keeps the settings layer's default INI text handling.
bool ReadIniString(const char* method, const QString& file, const QString& group, const QString& key,
                   QString* value, const char* codec)
{
    if (file == "") {
        return false;
    }
    QString text;
    if (IsUsableSettingsFile(method, file)) {
        QSettings settings(file, QSettings::IniFormat);
        if (codec != nullptr) {
            settings.setIniCodec(codec);
        }
        text = IniText(settings.value(group + "/" + key, QVariant(QString())));
    }
    if (value != nullptr) {
        *value = text;
    }
    return true;
}

// Writes now, so that a failed write is reported instead of being lost silently.
// A format error comes from reading what was there (a byte-order mark is one):
// the write itself went through when the value reads back.
bool WriteIniValue(const char* method, const QString& file, const QString& group, const QString& key,
                   const QString& value, bool clearFirst)
{
    if (file == "" || !IsUsableSettingsFile(method, file)) {
        return false;
    }
    const QString path = group + "/" + key;
    QSettings::Status status = QSettings::NoError;
    {
        QSettings settings(file, QSettings::IniFormat);
        if (clearFirst) {
            settings.clear();
        }
        settings.beginGroup(group);
        settings.setValue(key, value);
        settings.endGroup();
        settings.sync();
        status = settings.status();
    }
    if (status != QSettings::FormatError) {
        return status == QSettings::NoError;
    }
    const QSettings written(file, QSettings::IniFormat);
    return written.contains(path) && IniText(written.value(path)) == value;
}

} // namespace

bool CommonUtils::GetIniInt(QString file, QString group, QString key, int* value)
{
    if (file == "") {
        return false;
    }
    if (!IsUsableSettingsFile("CommonUtils::GetIniInt", file)) {
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    const QString path = group + "/" + key;
    if (!settings.contains(path)) {
        return false;
    }
    const int number = settings.value(path).toInt();
    if (value != nullptr) {
        *value = number;
    }
    return true;
}

bool CommonUtils::GetIniString(QString file, QString group, QString key, QString* value)
{
    return ReadIniString("CommonUtils::GetIniString", file, group, key, value, nullptr);
}

bool CommonUtils::GetIniString_GB2312(QString file, QString group, QString key, QString* value)
{
    return ReadIniString("CommonUtils::GetIniString_GB2312", file, group, key, value, "GB2312");
}

bool CommonUtils::GetIniString_GBK(QString file, QString group, QString key, QString* value)
{
    return ReadIniString("CommonUtils::GetIniString_GBK", file, group, key, value, "GBK");
}

bool CommonUtils::GetIniString_UTF8(QString file, QString group, QString key, QString* value)
{
    return ReadIniString("CommonUtils::GetIniString_UTF8", file, group, key, value, "UTF-8");
}

bool CommonUtils::SetIniString(QString file, QString group, QString key, QString value)
{
    return WriteIniValue("CommonUtils::SetIniString", file, group, key, value, false);
}

bool CommonUtils::ResetIniString(QString file, QString group, QString key, QString value, bool clear)
{
    return WriteIniValue("CommonUtils::ResetIniString", file, group, key, value, clear);
}

bool CommonUtils::SetIniInt(QString file, QString group, QString key, int value)
{
    return WriteIniValue("CommonUtils::SetIniInt", file, group, key, QString::number(value), false);
}

QString CommonUtils::Get_App_Dir()
{
    return QCoreApplication::applicationDirPath();
}

QString CommonUtils::GetXmlPath()
{
    QString result = ":/xml-new/Chinese/";
    const QString file = DefaultSettingsFile();
    GetIniString(file, kLanguageGroup, kLanguageKey, &result);
    if (result == "English") {
        return ":/xml-new/English/";
    }
    if (result == "Complex") {
        return ":/xml-new/Complex/";
    }
    const bool recognised = (result == "Chinese");
    result = ":/xml-new/Chinese/";
    if (!recognised) {
        SetIniString(file, kLanguageGroup, kLanguageKey, "Chinese");
    }
    return result;
}

QString CommonUtils::getLanguage()
{
    QString language = "Chinese";
    GetIniString(DefaultSettingsFile(), kLanguageGroup, kLanguageKey, &language);
    return language;
}

QString CommonUtils::ZStringToQString(ZString text)
{
    return QString::fromStdWString(text);
}

ZString CommonUtils::QStringToZString(QString text)
{
    return text.toStdWString();
}

// CommonUtils: INI settings files, the application folder and the language.
#include "base_ui/utils/commonutils.h"

#include <QCoreApplication>
#include <QSettings>
#include <QVariant>

namespace {

const char* const kLanguageGroup = "CommonSetting";
const char* const kLanguageKey = "Language";

QString DefaultSettingsFile()
{
    return QString("%1/UiCommonSetting.ini").arg(CommonUtils::Get_App_Dir());
}

// A null codec keeps the settings layer's default INI text handling.
bool ReadIniString(const QString& file, const QString& group, const QString& key, QString* value,
                   const char* codec)
{
    if (file == "") {
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (codec != nullptr) {
        settings.setIniCodec(codec);
    }
    const QString text = settings.value(group + "/" + key, QVariant(QString())).toString();
    if (value != nullptr) {
        *value = text;
    }
    return true;
}

// Writes now, so that a failed write is reported instead of being lost silently.
bool WriteIniValue(const QString& file, const QString& group, const QString& key, const QVariant& value,
                   bool clearFirst)
{
    if (file == "") {
        return false;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (clearFirst) {
        settings.clear();
    }
    settings.beginGroup(group);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

bool CommonUtils::GetIniInt(QString file, QString group, QString key, int* value)
{
    if (file == "") {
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
    return ReadIniString(file, group, key, value, nullptr);
}

bool CommonUtils::GetIniString_GB2312(QString file, QString group, QString key, QString* value)
{
    return ReadIniString(file, group, key, value, "GB2312");
}

bool CommonUtils::GetIniString_GBK(QString file, QString group, QString key, QString* value)
{
    return ReadIniString(file, group, key, value, "GBK");
}

bool CommonUtils::GetIniString_UTF8(QString file, QString group, QString key, QString* value)
{
    return ReadIniString(file, group, key, value, "UTF-8");
}

bool CommonUtils::SetIniString(QString file, QString group, QString key, QString value)
{
    return WriteIniValue(file, group, key, QVariant(value), false);
}

bool CommonUtils::ResetIniString(QString file, QString group, QString key, QString value, bool clear)
{
    return WriteIniValue(file, group, key, QVariant(value), clear);
}

bool CommonUtils::SetIniInt(QString file, QString group, QString key, int value)
{
    return WriteIniValue(file, group, key, QVariant(QString::number(value)), false);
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

// CommonUtils: INI settings files, the application folder and the language.
#include "base_ui/utils/commonutils.h"
#include "base_ui/utils/initext.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTextCodec>
#include <QVariant>

#include <string>

#include "foundation/logstream.h"
#include "platform/inputfile.h"

namespace {

const char* const kLanguageGroup = "CommonSetting";
const char* const kLanguageKey = "Language";

QString DefaultSettingsFile()
{
    return QString("%1/UiCommonSetting.ini").arg(CommonUtils::Get_App_Dir());
}

void LogRefused(const char* method, const QString& file)
{
    ZT_LOG_ERROR(method) << (file + " is not a regular file of at most " +
                             QString::number(platform::kMaxInputFileBytes) + " bytes; it is not read.")
                                .toStdWString();
}

// True when the settings layer may open the file: it does not exist yet, or it
// is a regular file of bounded size. Anything else is logged and left alone.
bool IsUsableSettingsFile(const char* method, const QString& file)
{
    if (platform::CheckInputFile(QFile::encodeName(file).toStdString()) !=
        platform::InputFileResult::Refused) {
        return true;
    }
    LogRefused(method, file);
    return false;
}

// The value of path in file, read once through the bounded read of outside
// files. False when the file is missing or does not set it; a file that is no
// regular file or is too large is logged and reads as missing.
bool ReadIniValue(const char* method, const QString& file, const QString& path, const char* codec,
                  QVariant* value)
{
    std::string bytes;
    const platform::InputFileResult read =
        platform::ReadInputFile(QFile::encodeName(file).toStdString(), &bytes);
    if (read == platform::InputFileResult::Refused) {
        LogRefused(method, file);
    }
    if (read != platform::InputFileResult::Read) {
        return false;
    }
    return IniText::FindValue(QByteArray::fromStdString(bytes), path,
                              codec != nullptr ? QTextCodec::codecForName(codec) : nullptr, value);
}

// A null codec keeps the settings layer's default INI text handling.
bool ReadIniString(const char* method, const QString& file, const QString& group, const QString& key,
                   QString* value, const char* codec)
{
    if (file == "") {
        return false;
    }
    QVariant read;
    const QString text =
        ReadIniValue(method, file, group + "/" + key, codec, &read) ? read.toString() : QString();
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
    QVariant written;
    return ReadIniValue(method, file, path, nullptr, &written) && written.toString() == value;
}

} // namespace

bool CommonUtils::GetIniInt(QString file, QString group, QString key, int* value)
{
    if (file == "") {
        return false;
    }
    QVariant read;
    if (!ReadIniValue("CommonUtils::GetIniInt", file, group + "/" + key, nullptr, &read)) {
        return false;
    }
    const int number = read.toInt();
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

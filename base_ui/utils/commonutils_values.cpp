// CommonUtils: process-wide values for the embedding program, descriptions, XML attributes.
#include <QDomElement>

#include "base_ui/utils/commonutils.h"
#include "foundation/logstream.h"

namespace {

// Plain values without a lock: a program that shares them between threads orders the accesses.
QString s_strAuxText;
// Until the first set call in the process, the getters return these initial values: 0, false and
// empty texts.
int s_nIntValue = 0;
bool s_bOptionFlag = false;
QString s_strStoredText;

// The match is exact and case-sensitive, so "english" or an empty language ends up with
// def_cn.dat.
QString DescriptionFile(const QString& language)
{
    // Climbs two levels from the program's folder: /a/b/c gives /a/data/Desc/.
    const QString folder = CommonUtils::Get_App_Dir() + "/../../data/Desc/";
    if (language == "English") {
        return folder + "def_en.dat";
    }
    if (language == "Complex") {
        return folder + "def_ct.dat";
    }
    return folder + "def_cn.dat";
}

} // namespace

QString CommonUtils::getAuxText()
{
    return s_strAuxText;
}
void CommonUtils::setAuxText(QString text)
{
    s_strAuxText = text;
}
int CommonUtils::getIntValue()
{
    return s_nIntValue;
}
void CommonUtils::setIntValue(int value)
{
    s_nIntValue = value;
}
bool CommonUtils::getOptionFlag()
{
    return s_bOptionFlag;
}
void CommonUtils::setOptionFlag(bool flag)
{
    s_bOptionFlag = flag;
}
QString CommonUtils::getStoredText()
{
    return s_strStoredText;
}
void CommonUtils::setStoredText(QString text)
{
    s_strStoredText = text;
}

// Both files are consulted again on each call, so nothing is cached here and a changed Language
// setting applies from the next call.
QString CommonUtils::getDefendDesc(QString key)
{
    QString language;
    // The result is not checked: if language stays empty, DescriptionFile falls back to
    // def_cn.dat.
    GetIniString(QString("%1/UiCommonSetting.ini").arg(Get_App_Dir()), "CommonSetting", "Language",
                 &language);
    QString text;
    // An entry that exists but is empty counts as missing, so the caller gets the key itself to
    // show.
    if (!GetIniString_UTF8(DescriptionFile(language), "DefendDesc", key, &text) || text.isEmpty()) {
        return key;
    }
    return text;
}

// A null value makes this a pure existence test. When the attribute is absent, *value keeps its
// old content; an attribute present but empty returns true with an empty text.
bool CommonUtils::getElementAttribute(QDomElement element, QString name, QString* value)
{
    if (!element.hasAttribute(name)) {
        return false;
    }
    if (value != nullptr) {
        *value = element.attribute(name);
    }
    return true;
}

int CommonUtils::getShowInfo(int option, QString productName, QString /*ignored*/, QString userName)
{
    ZT_LOG_TRACE("CommonUtils::getShowInfo")
        << "begin get show Info.opt:" << option << " proName:" << productName.toUtf8().toStdString()
        << " userName:" << userName.toUtf8().toStdString();
    return 0;
}

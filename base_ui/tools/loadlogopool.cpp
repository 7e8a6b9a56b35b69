// LoadLogoPool: per-language product texts and their configured replacements.
#include "base_ui/tools/loadlogopool.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <utility>
#include <vector>

#include "base_ui/tools/xmltable.h"
#include "base_ui/utils/commonutils.h"
#include "foundation/logstream.h"

namespace {

const char* const kMethod = "LoadLogoPool::LoadLogoTextXml";
const char* const kProductFile = "./cfg/product_res.ini";

// Created by the first replace() and never freed: the tables keep what the
// resources and the INI file held at that moment.
LoadLogoPool* s_pInstance = nullptr;

QString LogoTextPath(const QString& language)
{
    return ":/base_ui_xml/" + language + "/" + "./logo_text.xml";
}

// A replacement goes into XML text, so its markup characters must not change
// the table's structure.
QString EscapeForXml(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace('\'', "&apos;");
    return escaped;
}

// Replaces every occurrence of from in text, left to right, and marks the
// characters of each inserted copy of to.
void ReplaceMarked(QString* text, std::vector<bool>* inserted, const QString& from, const QString& to)
{
    Q_ASSERT(!from.isEmpty());
    Q_ASSERT(inserted->size() == static_cast<std::size_t>(text->size()));
    QString out;
    std::vector<bool> outMarks;
    int start = 0;
    for (int at = text->indexOf(from, 0, Qt::CaseSensitive); at >= 0;
         at = text->indexOf(from, start, Qt::CaseSensitive)) {
        out += text->midRef(start, at - start);
        outMarks.insert(outMarks.end(), inserted->begin() + start, inserted->begin() + at);
        out += to;
        outMarks.insert(outMarks.end(), static_cast<std::size_t>(to.size()), true);
        start = at + from.size();
    }
    out += text->midRef(start);
    outMarks.insert(outMarks.end(), inserted->begin() + start, inserted->end());
    *text = out;
    *inserted = std::move(outMarks);
}

// The text with each run of inserted characters escaped for XML.
QString EscapeMarked(const QString& text, const std::vector<bool>& inserted)
{
    QString out;
    int start = 0;
    while (start < text.size()) {
        const bool marked = inserted[static_cast<std::size_t>(start)];
        int end = start;
        while (end < text.size() && inserted[static_cast<std::size_t>(end)] == marked) {
            ++end;
        }
        const QString run = text.mid(start, end - start);
        out += marked ? EscapeForXml(run) : run;
        start = end;
    }
    return out;
}

} // namespace

LoadLogoPool::LoadLogoPool()
{
    LoadProductText(&m_mapChinese, &m_listChinese, "Chinese");
    LoadProductText(&m_mapEnglish, &m_listEnglish, "English");
    LoadProductText(&m_mapComplex, &m_listComplex, "Complex");
}

QString LoadLogoPool::replace(QString text)
{
    if (s_pInstance == nullptr) {
        s_pInstance = new LoadLogoPool();
    }

    QString language = "Chinese";
    CommonUtils::GetIniString(QString("%1/UiCommonSetting.ini").arg(CommonUtils::Get_App_Dir()),
                              "CommonSetting", "Language", &language);

    const QMap<QString, QString>* map = &s_pInstance->m_mapChinese;
    const QList<QString>* list = &s_pInstance->m_listChinese;
    if (language == "English") {
        map = &s_pInstance->m_mapEnglish;
        list = &s_pInstance->m_listEnglish;
    } else if (language == "Complex") {
        map = &s_pInstance->m_mapComplex;
        list = &s_pInstance->m_listComplex;
    }

    // Replacements chain on plain text: a later default text is matched inside
    // what an earlier one inserted, never inside its escaped form. Inserted
    // characters are marked and escaped once, when the text is finished.
    QString result = text;
    std::vector<bool> inserted(static_cast<std::size_t>(result.size()), false);
    for (const QString& defaultText : *list) {
        // An empty pattern would match between every two characters.
        if (defaultText.isEmpty()) {
            continue;
        }
        const auto found = map->constFind(defaultText);
        if (found == map->constEnd() || !result.contains(defaultText, Qt::CaseSensitive)) {
            continue;
        }
        ReplaceMarked(&result, &inserted, defaultText, found.value());
    }
    return EscapeMarked(result, inserted);
}

void LoadLogoPool::LoadProductText(QMap<QString, QString>* map, QList<QString>* list, QString language)
{
    QString path = LogoTextPath("Chinese");
    QString group = "product_name";
    if (language == "English") {
        path = LogoTextPath("English");
        group = "product_name_en";
    } else if (language == "Complex") {
        path = LogoTextPath("Complex");
        group = "product_name_ct";
    }

    QMap<QString, QString> defaults;
    LoadLogoTextXml(path, &defaults, list);

    if (map == nullptr) {
        return;
    }
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        QString value;
        if (CommonUtils::GetIniString_GBK(kProductFile, group, it.key(), &value) && !value.isEmpty()) {
            map->insert(it.value(), value);
        }
    }
}

int LoadLogoPool::LoadLogoTextXml(const QString& path, QMap<QString, QString>* map, QList<QString>* list)
{
    if (map != nullptr) {
        map->clear();
    }
    if (list != nullptr) {
        list->clear();
    }
    if (!QFile::exists(path)) {
        ZT_LOG_TRACE(kMethod) << (path + " is not exist.").toStdWString();
        return -1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZT_LOG_ERROR(kMethod) << ("Open " + path + " failed.").toStdWString();
        return -1;
    }

    int result = 0;
    QDomDocument document;
    int row = 0;
    int column = 0;
    if (!XmlTable::Parse(file.readAll(), &document, &row, &column)) {
        ZT_LOG_ERROR(kMethod) << ("Parse " + path + " failed at line row :").toStdWString() << row
                              << " and column : " << column;
        result = -1;
    }
    if (document.isNull()) {
        ZT_LOG_ERROR(kMethod) << "Document is null!";
        file.close();
        return -1;
    }

    XmlTable::ForEachEntry(document, [map, list](const QDomElement& element) {
        if (element.tagName() != "s" || !element.hasAttribute("key")) {
            return;
        }
        const QString defaultText = element.text();
        if (map != nullptr) {
            map->insert(element.attribute("key"), defaultText);
        }
        if (list != nullptr) {
            list->append(defaultText);
        }
    });
    file.close();
    return result;
}

// LoadLogoPool: per-language product texts and their configured replacements.
#include "base_ui/tools/loadlogopool.h"

#include <utility>
#include <vector>

#include "base_ui/tools/xmltable.h"
#include "base_ui/utils/commonutils.h"

namespace {

// An empty path is looked up like any other: it does not exist.
const XmlTable::Messages kMessages = {
    "LoadLogoPool::LoadLogoTextXml",
    nullptr,
    "%1 is not exist.",
    "Open %1 failed.",
    "Parse %1 failed at line row :%2 and column : %3",
};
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

// True when token stands at position at and is made of the table's own characters.
bool OwnTokenAt(const QString& text, const std::vector<bool>& inserted, int at, QLatin1String token)
{
    if (!text.midRef(at).startsWith(token)) {
        return false;
    }
    for (int i = at; i < at + token.size(); ++i) {
        if (inserted[static_cast<std::size_t>(i)]) {
            return false;
        }
    }
    return true;
}

// The end of the section that opener starts at at: past the first closer made
// of the table's own characters, or the end of the text.
int SectionEnd(const QString& text, const std::vector<bool>& inserted, int at, QLatin1String opener,
               QLatin1String closer)
{
    for (int end = at + opener.size(); end < text.size(); ++end) {
        if (OwnTokenAt(text, inserted, end, closer)) {
            return end + closer.size();
        }
    }
    return text.size();
}

// Each run of inserted characters in text[from, to) escaped for XML.
QString EscapeRuns(const QString& text, const std::vector<bool>& inserted, int from, int to)
{
    QString out;
    int start = from;
    while (start < to) {
        const bool marked = inserted[static_cast<std::size_t>(start)];
        int end = start;
        while (end < to && inserted[static_cast<std::size_t>(end)] == marked) {
            ++end;
        }
        const QString run = text.mid(start, end - start);
        out += marked ? EscapeForXml(run) : run;
        start = end;
    }
    return out;
}

// The finished text: inserted characters are escaped where the text is parsed
// as markup, and go in as they are inside a CDATA section, where an entity
// would stay literal text; a "]]>" they form there is split across two
// sections. Only the table's own characters open or close a section, and a
// CDATA opener inside a comment or a processing instruction opens none.
QString EscapeMarked(const QString& text, const std::vector<bool>& inserted)
{
    static const QLatin1String kCdataOpen("<![CDATA[");
    static const QLatin1String kCdataClose("]]>");
    static const QLatin1String kCommentOpen("<!--");
    static const QLatin1String kCommentClose("-->");
    static const QLatin1String kInstructionOpen("<?");
    static const QLatin1String kInstructionClose("?>");

    QString out;
    int markup = 0; // start of the text not yet written
    int at = 0;
    while (at < text.size()) {
        if (OwnTokenAt(text, inserted, at, kCommentOpen)) {
            at = SectionEnd(text, inserted, at, kCommentOpen, kCommentClose);
        } else if (OwnTokenAt(text, inserted, at, kInstructionOpen)) {
            at = SectionEnd(text, inserted, at, kInstructionOpen, kInstructionClose);
        } else if (OwnTokenAt(text, inserted, at, kCdataOpen)) {
            const int content = at + kCdataOpen.size();
            const int end = SectionEnd(text, inserted, at, kCdataOpen, kCdataClose);
            const int contentEnd = OwnTokenAt(text, inserted, end - kCdataClose.size(), kCdataClose)
                                       ? end - kCdataClose.size()
                                       : end;
            out += EscapeRuns(text, inserted, markup, content);
            // The table's own characters hold no closer before contentEnd, so
            // every "]]>" here has an inserted character in it.
            out += text.mid(content, contentEnd - content).replace(kCdataClose, "]]]]><![CDATA[>");
            markup = contentEnd;
            at = end;
        } else {
            ++at;
        }
    }
    out += EscapeRuns(text, inserted, markup, text.size());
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
    return XmlTable::Load(path, kMessages, [map, list](const XmlTable::Entry& element) {
        if (element.name != "s" || !element.hasAttribute("key")) {
            return;
        }
        const QString defaultText = element.text;
        if (map != nullptr) {
            map->insert(element.attribute("key"), defaultText);
        }
        if (list != nullptr) {
            list->append(defaultText);
        }
    });
}

// LoadLogoPool: per-language product texts and their configured replacements.
#include "base_ui/tools/loadlogopool.h"

#include <algorithm>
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

// Where a character of a table stands, as far as a replacement is concerned.
enum class Place : char
{
    Text,      // character data: replaced, the inserted characters escaped
    Attribute, // an attribute value: the same
    Cdata,     // the content of a CDATA section: replaced as it is
    Name,      // an element or attribute name: replaced by name characters only
    Fixed,     // markup, references, comments, processing instructions, the DTD: never replaced
};

// One character of the text being replaced: where it stands and whether a replacement put it there.
struct Mark
{
    Place place;
    bool inserted;
};

bool StartsAt(const QString& text, int at, QLatin1String token)
{
    return text.midRef(at).startsWith(token);
}

// The end of the section that starts at at: past the first closer, or the end of the text.
int SectionEnd(const QString& text, int from, QLatin1String closer)
{
    const int end = text.indexOf(closer, from);
    return end < 0 ? text.size() : end + closer.size();
}

// The end of a reference that starts at at ("&name;"), or at + 1 for a lone ampersand.
int ReferenceEnd(const QString& text, int at)
{
    for (int end = at + 1; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c == QLatin1Char(';')) {
            return end + 1;
        }
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('&') || c == QLatin1Char('"') ||
            c == QLatin1Char('\'')) {
            break;
        }
    }
    return at + 1;
}

// The end of a DTD or other declaration that starts at at: its ">" outside
// quotes, brackets and comments.
int DeclarationEnd(const QString& text, int at)
{
    static const QLatin1String kCommentOpen("<!--");
    static const QLatin1String kCommentClose("-->");
    int brackets = 0;
    QChar quote;
    for (int end = at + 2; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (StartsAt(text, end, kCommentOpen)) {
            end = SectionEnd(text, end + kCommentOpen.size(), kCommentClose) - 1;
        } else if (c == QLatin1Char('[')) {
            ++brackets;
        } else if (c == QLatin1Char(']')) {
            --brackets;
        } else if (c == QLatin1Char('>') && brackets <= 0) {
            return end + 1;
        }
    }
    return text.size();
}

// Marks the tag that starts at at (start tag, end tag or empty element) and returns its end.
int MarkTag(const QString& text, int at, std::vector<Mark>* marks)
{
    const auto mark = [marks](int i, Place place) { (*marks)[static_cast<std::size_t>(i)].place = place; };
    int end = at + 1;
    QChar quote;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
                mark(end++, Place::Fixed);
            } else if (c == QLatin1Char('&')) {
                const int referenceEnd = ReferenceEnd(text, end);
                while (end < referenceEnd) {
                    mark(end++, Place::Fixed);
                }
            } else {
                mark(end++, Place::Attribute);
            }
        } else if (c == QLatin1Char('>')) {
            mark(end++, Place::Fixed);
            break;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            mark(end++, Place::Fixed);
        } else if (c.isSpace() || c == QLatin1Char('=') || c == QLatin1Char('/') || c == QLatin1Char('<')) {
            mark(end++, Place::Fixed);
        } else {
            mark(end++, Place::Name);
        }
    }
    return end;
}

// Where each character of a table's own text stands.
std::vector<Mark> MarkPlaces(const QString& text)
{
    static const QLatin1String kCommentOpen("<!--");
    static const QLatin1String kCommentClose("-->");
    static const QLatin1String kCdataOpen("<![CDATA[");
    static const QLatin1String kCdataClose("]]>");
    static const QLatin1String kInstructionOpen("<?");
    static const QLatin1String kInstructionClose("?>");
    static const QLatin1String kDeclarationOpen("<!");

    std::vector<Mark> marks(static_cast<std::size_t>(text.size()), Mark{Place::Text, false});
    const auto fix = [&marks](int from, int to) {
        for (int i = from; i < to; ++i) {
            marks[static_cast<std::size_t>(i)].place = Place::Fixed;
        }
    };
    int at = 0;
    while (at < text.size()) {
        const QChar c = text.at(at);
        int end = at + 1;
        if (c == QLatin1Char('&')) {
            end = ReferenceEnd(text, at);
            fix(at, end);
        } else if (c != QLatin1Char('<')) {
            // Text.
        } else if (StartsAt(text, at, kCommentOpen)) {
            end = SectionEnd(text, at + kCommentOpen.size(), kCommentClose);
            fix(at, end);
        } else if (StartsAt(text, at, kCdataOpen)) {
            const int content = at + kCdataOpen.size();
            end = SectionEnd(text, content, kCdataClose);
            const int contentEnd =
                StartsAt(text, end - kCdataClose.size(), kCdataClose) && end - kCdataClose.size() >= content
                    ? end - kCdataClose.size()
                    : end;
            fix(at, content);
            for (int i = content; i < contentEnd; ++i) {
                marks[static_cast<std::size_t>(i)].place = Place::Cdata;
            }
            fix(contentEnd, end);
        } else if (StartsAt(text, at, kInstructionOpen)) {
            end = SectionEnd(text, at + kInstructionOpen.size(), kInstructionClose);
            fix(at, end);
        } else if (StartsAt(text, at, kDeclarationOpen)) {
            end = DeclarationEnd(text, at);
            fix(at, end);
        } else {
            fix(at, at + 1);
            end = MarkTag(text, at, &marks);
        }
        at = end;
    }
    return marks;
}

bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char(':');
}

// True when text holds only characters that XML can carry (escaped or not).
bool CarriedByXml(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || QChar::isSurrogate(c) || c == 0xFFFE ||
                   c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

// The place where an occurrence of length characters at at stands, or Fixed
// when it may not be replaced there by to.
Place PlaceOf(const std::vector<Mark>& marks, int at, int length, const QString& to)
{
    const Place place = marks[static_cast<std::size_t>(at)].place;
    for (int i = at + 1; i < at + length; ++i) {
        if (marks[static_cast<std::size_t>(i)].place != place) {
            return Place::Fixed;
        }
    }
    if (place == Place::Name) {
        // A name stays a name: only name characters, none that cannot start it at its start.
        const bool atStart = at == 0 || marks[static_cast<std::size_t>(at - 1)].place != Place::Name;
        const bool startsName =
            to.at(0).isLetter() || to.at(0) == QLatin1Char('_') || to.at(0) == QLatin1Char(':');
        if ((atStart && !startsName) || !std::all_of(to.begin(), to.end(), IsNameCharacter)) {
            return Place::Fixed;
        }
    }
    return place;
}

// Replaces every occurrence of from in text, left to right, where it may be
// replaced; the inserted characters take the place of what they replace.
void ReplaceMarked(QString* text, std::vector<Mark>* marks, const QString& from, const QString& to)
{
    Q_ASSERT(!from.isEmpty() && !to.isEmpty());
    Q_ASSERT(marks->size() == static_cast<std::size_t>(text->size()));
    QString out;
    std::vector<Mark> outMarks;
    int start = 0;
    for (int at = text->indexOf(from, 0, Qt::CaseSensitive); at >= 0;
         at = text->indexOf(from, at + 1, Qt::CaseSensitive)) {
        if (at < start) {
            continue;
        }
        const Place place = PlaceOf(*marks, at, from.size(), to);
        if (place == Place::Fixed) {
            continue;
        }
        out += text->midRef(start, at - start);
        outMarks.insert(outMarks.end(), marks->begin() + start, marks->begin() + at);
        out += to;
        outMarks.insert(outMarks.end(), static_cast<std::size_t>(to.size()), Mark{place, true});
        start = at + from.size();
    }
    out += text->midRef(start);
    outMarks.insert(outMarks.end(), marks->begin() + start, marks->end());
    *text = out;
    *marks = std::move(outMarks);
}

// The finished text: inserted characters are escaped in text and attribute
// values, and go in as they are in names and inside a CDATA section, where an
// entity would stay literal text; a "]]>" they form there is split across two
// sections.
QString EscapeMarked(const QString& text, const std::vector<Mark>& marks)
{
    static const QLatin1String kCdataClose("]]>");
    QString out;
    int start = 0;
    while (start < text.size()) {
        const Mark mark = marks[static_cast<std::size_t>(start)];
        int end = start + 1;
        if (mark.place == Place::Cdata) {
            while (end < text.size() && marks[static_cast<std::size_t>(end)].place == Place::Cdata) {
                ++end;
            }
            // The table's own characters hold no closer here, so every "]]>"
            // has an inserted character in it.
            out += text.mid(start, end - start).replace(kCdataClose, "]]]]><![CDATA[>");
        } else {
            while (end < text.size() && marks[static_cast<std::size_t>(end)].place == mark.place &&
                   marks[static_cast<std::size_t>(end)].inserted == mark.inserted) {
                ++end;
            }
            const QString run = text.mid(start, end - start);
            const bool escaped =
                mark.inserted && (mark.place == Place::Text || mark.place == Place::Attribute);
            out += escaped ? EscapeForXml(run) : run;
        }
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
    // characters are marked and escaped once, when the text is finished. A
    // replacement goes only where it keeps the table's syntax: never into
    // markup, comments, processing instructions or the DTD, into a name only
    // when it is made of name characters, and nowhere when it holds a
    // character that XML cannot carry.
    QString result = text;
    std::vector<Mark> marks = MarkPlaces(result);
    for (const QString& defaultText : *list) {
        // An empty pattern would match between every two characters.
        if (defaultText.isEmpty()) {
            continue;
        }
        const auto found = map->constFind(defaultText);
        if (found == map->constEnd() || !CarriedByXml(found.value()) ||
            !result.contains(defaultText, Qt::CaseSensitive)) {
            continue;
        }
        ReplaceMarked(&result, &marks, defaultText, found.value());
    }
    return EscapeMarked(result, marks);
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

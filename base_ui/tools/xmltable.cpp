// XmlTable: the read, parse, walk and attribute reading shared by the table loaders.
#include "base_ui/tools/xmltable.h"

#include <QFile>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>

#include "foundation/logstream.h"
#include "platform/inputfile.h"

namespace XmlTable {

namespace {

bool EndsName(QChar c)
{
    return c == QLatin1Char(';') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') ||
           c == QLatin1Char('%') || c == QLatin1Char('"') || c == QLatin1Char('\'') || c.isSpace();
}

bool IsPredefinedEntity(const QStringRef& name)
{
    return name == QLatin1String("amp") || name == QLatin1String("lt") || name == QLatin1String("gt") ||
           name == QLatin1String("quot") || name == QLatin1String("apos");
}

// How many references to declared entities text holds from from on, at most:
// every "&name;" that is no character reference and no predefined entity (and
// with parameters every "%name;"). Each expansion the reader makes starts at
// one of them, so the count only errs upwards (a reference in a comment).
qint64 CountReferences(const QString& text, qint64 from, bool parameters)
{
    qint64 count = 0;
    for (int at = static_cast<int>(from); at < text.size(); ++at) {
        const QChar opener = text.at(at);
        if (opener != QLatin1Char('&') && !(parameters && opener == QLatin1Char('%'))) {
            continue;
        }
        int end = at + 1;
        while (end < text.size() && !EndsName(text.at(end))) {
            ++end;
        }
        if (end == at + 1 || end >= text.size() || text.at(end) != QLatin1Char(';')) {
            continue;
        }
        const QStringRef name = text.midRef(at + 1, end - at - 1);
        if (opener == QLatin1Char('&') && (name.startsWith(QLatin1Char('#')) || IsPredefinedEntity(name))) {
            continue;
        }
        ++count;
        at = end;
    }
    return count;
}

// The reader caps what one reference (with the references nested in it) may
// add; so many references, so small a share of the bound each. The reader
// gathers a run of text whole before it hands it out, so only this cap, set
// before the run is read, keeps the run itself within the bound.
int ExpansionPerReference(qint64 references)
{
    return static_cast<int>(kMaxEntityExpansion / std::max<qint64>(1, references));
}

// The codec an XML parser starts with: a byte-order mark or the width of the
// first character "<" names a UTF encoding, anything else is UTF-8. The same
// rule as QXmlStreamReader's, which does not hand out what it decoded.
QTextCodec* CodecOfFirstBytes(const QByteArray& bytes)
{
    int mib = 106; // UTF-8
    if (bytes.size() >= 4) {
        const auto at = [&bytes](int i) { return static_cast<uchar>(bytes.at(i)); };
        if ((at(0) == 0 && at(1) == 0 && at(2) == 0xfe && at(3) == 0xff) ||
            (at(0) == 0xff && at(1) == 0xfe && at(2) == 0 && at(3) == 0)) {
            mib = 1017; // UTF-32 with a mark
        } else if (at(0) == 0x3c && at(1) == 0 && at(2) == 0 && at(3) == 0) {
            mib = 1019; // UTF-32LE
        } else if (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == 0x3c) {
            mib = 1018; // UTF-32BE
        } else if ((at(0) == 0xfe && at(1) == 0xff) || (at(0) == 0xff && at(1) == 0xfe)) {
            mib = 1015; // UTF-16 with a mark
        } else if (at(0) == 0x3c && at(1) == 0) {
            mib = 1014; // UTF-16LE
        } else if (at(0) == 0 && at(1) == 0x3c) {
            mib = 1013; // UTF-16BE
        }
    }
    return QTextCodec::codecForMib(mib);
}

// line with "%1", "%2" and "%3" replaced by the given texts in one pass, so
// that a path holding a "%2" stays as it is.
QString Fill(const char* line, const QString& path, int row = 0, int column = 0)
{
    const QString texts[] = {path, QString::number(row), QString::number(column)};
    const QString format = QString::fromLatin1(line);
    QString out;
    for (int at = 0; at < format.size(); ++at) {
        const QChar digit = at + 1 < format.size() ? format.at(at + 1) : QChar();
        if (format.at(at) == QLatin1Char('%') && digit >= QLatin1Char('1') && digit <= QLatin1Char('3')) {
            out += texts[digit.unicode() - '1'];
            ++at;
        } else {
            out += format.at(at);
        }
    }
    return out;
}

void Log(bool error, const char* method, const QString& line)
{
    if (error) {
        ZT_LOG_ERROR(method) << line.toStdWString();
    } else {
        ZT_LOG_TRACE(method) << line.toStdWString();
    }
}

// The bytes of a table as they are stored. A resource is compiled in, so only
// files go through the bounded read of outside files.
bool ReadTable(const QString& path, QByteArray* bytes)
{
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            return false;
        }
        *bytes = resource.readAll();
        return true;
    }
    std::string read;
    if (platform::ReadInputFile(QFile::encodeName(path).toStdString(), &read) !=
        platform::InputFileResult::Read) {
        return false;
    }
    *bytes = QByteArray::fromStdString(read);
    return true;
}

} // namespace

bool Read(const QString& text, const Visit& visit, int* row, int* column)
{
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    // Until the DTD is read, the references in it count as well.
    reader.setEntityExpansionLimit(ExpansionPerReference(CountReferences(text, 0, true)));
    // What the reader hands out beyond the table's own characters came from
    // entities (or from default attributes that the DTD repeats).
    const qint64 deliveredBound = text.size() + kMaxEntityExpansion;
    qint64 delivered = 0;
    int depth = 0; // the root is at depth 1, the entries at depth 2
    Entry entry;
    bool inEntry = false;
    bool refused = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                delivered += attribute.value().size();
            }
            refused = ++depth > kMaxDepth || delivered > deliveredBound;
            if (!refused && depth == 2) {
                entry = Entry{reader.name().toString(), reader.attributes(), QString()};
                inEntry = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2) {
                Q_ASSERT(inEntry);
                visit(entry);
                inEntry = false;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters) {
            delivered += reader.text().size();
            refused = delivered > deliveredBound;
            // Text made of whitespace alone is no part of an entry's text.
            if (!refused && inEntry && (reader.isCDATA() || !reader.isWhitespace())) {
                entry.text += reader.text();
            }
        } else if (token == QXmlStreamReader::DTD) {
            reader.setEntityExpansionLimit(
                ExpansionPerReference(CountReferences(text, reader.characterOffset(), false)));
        }
        if (refused) {
            break;
        }
    }
    // An entry that the fault cut short is not taken.
    if (!refused && !reader.hasError()) {
        return true;
    }
    *row = static_cast<int>(reader.lineNumber());
    *column = static_cast<int>(reader.columnNumber());
    return false;
}

// The declaration, read by the streaming reader itself, may switch to the
// encoding it names.
QString DecodeAsXml(const QByteArray& bytes)
{
    QTextCodec* const first = CodecOfFirstBytes(bytes);
    const QString text = first->toUnicode(bytes);
    QXmlStreamReader declaration(text);
    if (declaration.readNext() != QXmlStreamReader::StartDocument) {
        return text;
    }
    const QString name = declaration.documentEncoding().toString();
    QTextCodec* const named = name.isEmpty() ? nullptr : QTextCodec::codecForName(name.toLatin1());
    // An unknown name stays in the text, where the parse refuses it.
    return named == nullptr || named == first ? text : named->toUnicode(bytes);
}

int Load(const QString& path, const Messages& messages, const Visit& visit, const Decode& decode)
{
    if (messages.emptyName != nullptr && path.isEmpty()) {
        Log(false, messages.method, messages.emptyName);
        return -1;
    }
    if (messages.missing != nullptr && !QFile::exists(path)) {
        Log(false, messages.method, Fill(messages.missing, path));
        return -1;
    }
    QByteArray bytes;
    if (!ReadTable(path, &bytes)) {
        Log(true, messages.method, Fill(messages.openFailed, path));
        return -1;
    }
    int row = 0;
    int column = 0;
    if (!Read(decode ? decode(bytes) : DecodeAsXml(bytes), visit, &row, &column)) {
        Log(true, messages.method, Fill(messages.parseFailed, path, row, column));
        return -1;
    }
    return 0;
}

int LocationAttribute(const Entry& entry, const QString& name)
{
    if (!entry.hasAttribute(name)) {
        return -1;
    }
    const QString value = entry.attribute(name);
    if (value.isEmpty()) {
        return -1;
    }
    return value.toInt(nullptr, 10);
}

} // namespace XmlTable

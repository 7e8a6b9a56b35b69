// XmlTable: the read, parse, walk and attribute reading shared by the table loaders.
#include "base_ui/tools/xmltable.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>

#include "foundation/logstream.h"
#include "platform/inputfile.h"

namespace XmlTable {

namespace {

// Expanded sizes of the declared internal entities, each capped just above the bound.
class EntitySizes
{
public:
    explicit EntitySizes(const QXmlStreamEntityDeclarations& declarations)
    {
        for (const QXmlStreamEntityDeclaration& declaration : declarations) {
            m_values.insert(declaration.name().toString(), declaration.value().toString());
        }
    }

    bool isEmpty() const { return m_values.isEmpty(); }

    // The characters that the references in text expand to, capped above the bound.
    qint64 referencedSize(const QString& text, int nesting = 0)
    {
        qint64 total = 0;
        int at = text.indexOf(QLatin1Char('&'));
        while (at >= 0 && total <= kMaxEntityExpansion) {
            const int end = text.indexOf(QLatin1Char(';'), at + 1);
            if (end < 0) {
                break;
            }
            const QString name = text.mid(at + 1, end - at - 1);
            if (m_values.contains(name)) {
                total += size(name, nesting);
            }
            at = text.indexOf(QLatin1Char('&'), at + 1);
        }
        return std::min(total, kMaxEntityExpansion + 1);
    }

private:
    qint64 size(const QString& name, int nesting)
    {
        const auto known = m_sizes.constFind(name);
        if (known != m_sizes.constEnd()) {
            return known.value();
        }
        // A cycle or a chain this long is never a real table.
        if (nesting > 64 || m_open.contains(name)) {
            return kMaxEntityExpansion + 1;
        }
        m_open.insert(name, true);
        const QString value = m_values.value(name);
        const qint64 result =
            std::min(value.size() + referencedSize(value, nesting + 1), kMaxEntityExpansion + 1);
        m_open.remove(name);
        m_sizes.insert(name, result);
        return result;
    }

    QHash<QString, QString> m_values;
    QHash<QString, qint64> m_sizes;
    QHash<QString, bool> m_open;
};

// How far the streaming reader got.
enum class Reading
{
    Whole,   // to the end of the table, within the bounds
    Faulty,  // to a fault of the table, within the bounds
    Refused, // to a bound
};

// Walks the table with the streaming reader, which keeps its own stack and
// expands nothing beyond the bound.
Reading ReadWithinBounds(QXmlStreamReader& reader, const QString& text)
{
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(static_cast<int>(kMaxEntityExpansion));
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        bool refused = false;
        if (token == QXmlStreamReader::StartElement) {
            refused = ++depth > kMaxDepth;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::DTD) {
            EntitySizes sizes(reader.entityDeclarations());
            refused = !sizes.isEmpty() && sizes.referencedSize(text) > kMaxEntityExpansion;
        }
        if (refused) {
            return Reading::Refused;
        }
    }
    return reader.hasError() ? Reading::Faulty : Reading::Whole;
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

// The table's text as the parsers read its bytes: the declaration, read by the
// streaming reader itself, may switch to the encoding it names.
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

// The bytes of a table, read in text mode as they always were (QIODevice::Text
// drops carriage returns). A resource is compiled in, so only files go through
// the bounded read of outside files.
bool ReadTable(const QString& path, QByteArray* bytes)
{
    QByteArray raw;
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) {
            return false;
        }
        raw = resource.readAll();
    } else {
        std::string read;
        if (platform::ReadInputFile(QFile::encodeName(path).toStdString(), &read) !=
            platform::InputFileResult::Read) {
            return false;
        }
        raw = QByteArray::fromStdString(read);
    }
    QBuffer text(&raw);
    if (!text.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    *bytes = text.readAll();
    return true;
}

} // namespace

bool Parse(const QString& text, QDomDocument* document, int* row, int* column)
{
    *document = QDomDocument();
    QXmlStreamReader reader(text);
    const Reading reading = ReadWithinBounds(reader, text);
    if (reading == Reading::Whole) {
        return document->setContent(text, false, nullptr, row, column);
    }
    *row = static_cast<int>(reader.lineNumber());
    *column = static_cast<int>(reader.columnNumber());
    if (reading == Reading::Faulty) {
        // What the text before the fault builds; the rest never reaches the
        // document parser, which accepts faults the streaming reader does not
        // and recurses per level.
        document->setContent(text.left(static_cast<int>(reader.characterOffset())), false);
    }
    return false;
}

bool Parse(const QByteArray& bytes, QDomDocument* document, int* row, int* column)
{
    return Parse(DecodeAsXml(bytes), document, row, column);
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

    int result = 0;
    QDomDocument document;
    int row = 0;
    int column = 0;
    const bool parsed =
        decode ? Parse(decode(bytes), &document, &row, &column) : Parse(bytes, &document, &row, &column);
    if (!parsed) {
        Log(true, messages.method, Fill(messages.parseFailed, path, row, column));
        result = -1;
    }
    if (document.isNull()) {
        Log(true, messages.method, "Document is null!");
        return -1;
    }
    ForEachEntry(document, visit);
    return result;
}

void ForEachEntry(const QDomDocument& document, const Visit& visit)
{
    const QDomElement root = document.documentElement();
    for (QDomNode node = root.firstChildElement(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            visit(node.toElement());
        }
    }
}

int LocationAttribute(const QDomElement& element, const QString& name)
{
    if (!element.hasAttribute(name)) {
        return -1;
    }
    const QString value = element.attribute(name);
    if (value.isEmpty()) {
        return -1;
    }
    return value.toInt(nullptr, 10);
}

} // namespace XmlTable

// XmlTable: the parse, walk and attribute reading shared by the pool loaders.
#include "base_ui/tools/xmltable.h"

#include <QHash>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <algorithm>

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

// Walks the table with the streaming reader, which keeps its own stack and
// expands nothing beyond the bound; true when the table stays within the bounds.
bool WithinBounds(QXmlStreamReader& reader, const QString& text, int* row, int* column)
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
            *row = static_cast<int>(reader.lineNumber());
            *column = static_cast<int>(reader.columnNumber());
            return false;
        }
    }
    // Any other error is the parser's to report, with what it built before it.
    return true;
}

template <typename Input>
bool ParseWithinBounds(const Input& input, const QString& text, QDomDocument* document, int* row, int* column)
{
    *document = QDomDocument();
    QXmlStreamReader reader(input);
    if (!WithinBounds(reader, text, row, column)) {
        return false;
    }
    return document->setContent(input, false, nullptr, row, column);
}

} // namespace

bool Parse(const QString& text, QDomDocument* document, int* row, int* column)
{
    return ParseWithinBounds(text, text, document, row, column);
}

bool Parse(const QByteArray& bytes, QDomDocument* document, int* row, int* column)
{
    // Entity names are matched in the text as its mark gives it (UTF-8 without one).
    const QString text =
        QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes);
    return ParseWithinBounds(bytes, text, document, row, column);
}

void ForEachEntry(const QDomDocument& document, const std::function<void(const QDomElement&)>& visit)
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

#pragma once
// Reading the flat XML tables of the resource pools: a root whose element
// children are the entries.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>

namespace XmlTable {

// Real tables are two or three levels deep and declare no entities; the bounds
// only keep a hostile table from exhausting the stack or the memory.
constexpr int kMaxDepth = 1000;
constexpr qint64 kMaxEntityExpansion = 1 << 20; // characters that all entity references add

// Parses a table into document. False on a parse error, with its position in
// row and column. A table nested deeper than kMaxDepth or whose entity
// references would expand beyond kMaxEntityExpansion is refused as a parse error
// before the parser sees it (it recurses per level and expands every reference);
// the document then stays null.
bool Parse(const QString& text, QDomDocument* document, int* row, int* column);
// The same for a table's bytes, decoded by their mark or declaration.
bool Parse(const QByteArray& bytes, QDomDocument* document, int* row, int* column);

// Calls visit for each element child of the document's root, in document order.
void ForEachEntry(const QDomDocument& document, const std::function<void(const QDomElement&)>& visit);

// An optional coordinate: -1 when the attribute is absent or empty, 0 when it is not a number.
int LocationAttribute(const QDomElement& element, const QString& name);

} // namespace XmlTable

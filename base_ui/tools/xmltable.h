#pragma once
// Reading the flat XML tables of the resource pools: a root whose element
// children are the entries. GUI thread only, like the pools that use it.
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
// row and column. The streaming reader reads the table first, within the
// bounds; the document parser sees only what it read: the whole table when it
// found no fault, else the text before its error (the document then holds
// what that text builds). A table nested deeper than kMaxDepth or whose entity
// references would expand beyond kMaxEntityExpansion is refused and the
// document stays null.
bool Parse(const QString& text, QDomDocument* document, int* row, int* column);
// The same for a table's bytes, decoded as an XML parser decodes them: by their
// byte-order mark or the width of their first character, then by the encoding
// their declaration names.
bool Parse(const QByteArray& bytes, QDomDocument* document, int* row, int* column);

// The log lines of one loader, written under method: "%1" stands for the path;
// in parseFailed "%2" and "%3" stand for the error's line and column.
struct Messages
{
    const char* method;
    const char* emptyName; // TRACE for an empty path; null: an empty path is looked up as any other
    const char* missing;   // TRACE when no file exists under the path; null: that fails the open
    const char* openFailed;
    const char* parseFailed;
};

// Turns a table's bytes into the text to parse; without one the parser
// decodes the bytes itself.
using Decode = std::function<QString(const QByteArray&)>;
using Visit = std::function<void(const QDomElement&)>;

// Reads the table at path (a file, or a Qt resource when it begins with a colon)
// and calls visit for each element child of its root. A file is read only when
// it is a regular file of at most 16 MiB. 0, or -1 with the failure's line
// logged; a parse error still visits what the text before the error built.
int Load(const QString& path, const Messages& messages, const Visit& visit, const Decode& decode = nullptr);

// Calls visit for each element child of the document's root, in document order.
void ForEachEntry(const QDomDocument& document, const Visit& visit);

// An optional coordinate: -1 when the attribute is absent or empty, 0 when it is not a number.
int LocationAttribute(const QDomElement& element, const QString& name);

} // namespace XmlTable

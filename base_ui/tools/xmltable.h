#pragma once
// Reading the flat XML tables of the resource pools: a root whose element
// children are the entries. GUI thread only, like the pools that use it.
#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>
#include <functional>

namespace XmlTable {

// Real tables are two or three levels deep and declare no entities; the bounds
// only keep a hostile table from exhausting the stack or the memory.
constexpr int kMaxDepth = 1000;
constexpr qint64 kMaxEntityExpansion = 1 << 20; // characters that all entity references add

// One element child of the root: its name, its attributes and its text (the
// text of the element and of its descendants, whitespace-only runs left out).
struct Entry
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;

    bool hasAttribute(const QString& attribute) const { return attributes.hasAttribute(attribute); }
    QString attribute(const QString& attribute) const { return attributes.value(attribute).toString(); }
};

using Visit = std::function<void(const Entry&)>;

// Reads a table with one streaming reader and calls visit for each element
// child of the root, in document order. The reader enforces the bounds: a
// table nested deeper than kMaxDepth or whose entity references add more than
// kMaxEntityExpansion characters is refused where it passes the bound. False
// on a fault or a refusal, with its position in row and column; the entries
// that ended before it are still visited.
bool Read(const QString& text, const Visit& visit, int* row, int* column);

// A table's bytes decoded as an XML parser decodes them: by their byte-order
// mark or the width of their first character, then by the encoding their
// declaration names. Line ends are left to the reader.
QString DecodeAsXml(const QByteArray& bytes);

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

// Turns a table's bytes into the text to read; without one, DecodeAsXml.
using Decode = std::function<QString(const QByteArray&)>;

// Reads the table at path (a file, or a Qt resource when it begins with a
// colon) as it is stored, and visits its entries with Read. A file is read only
// when it is a regular file of at most platform::kMaxInputFileBytes. 0, or -1
// with the failure's line logged.
int Load(const QString& path, const Messages& messages, const Visit& visit, const Decode& decode = nullptr);

// An optional coordinate: -1 when the attribute is absent or empty, 0 when it is not a number.
int LocationAttribute(const Entry& entry, const QString& name);

} // namespace XmlTable

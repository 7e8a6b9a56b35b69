#pragma once
// Reading the flat XML tables of the resource pools: a root whose element
// children are the entries.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>

namespace XmlTable {

// Calls visit for each element child of the document's root, in document order.
void ForEachEntry(const QDomDocument& document, const std::function<void(const QDomElement&)>& visit);

// An optional coordinate: -1 when the attribute is absent or empty, 0 when it is not a number.
int LocationAttribute(const QDomElement& element, const QString& name);

} // namespace XmlTable

// XmlTable: the walk and attribute reading shared by the pool loaders.
#include "base_ui/tools/xmltable.h"

namespace XmlTable {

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

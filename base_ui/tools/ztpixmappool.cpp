// CZtPixmapPool: loading image-description files into the process-wide pool.
#include "base_ui/tools/ztpixmappool.h"

#include "base_ui/tools/tablepool.h"
#include "base_ui/tools/xmltable.h"

namespace {

using Pool = TablePool<PixmapItem>;

// A missing file is an open failure here, unlike in the string pool.
const XmlTable::Messages kMessages = {
    "CZtPixmapPool::LoadXml",
    "file name is empty.",
    nullptr,
    "Open %1 failed.",
    "Parse file failed at line row : %2 and column :%3.",
};

PixmapItem ReadEntry(const XmlTable::Entry& element)
{
    PixmapItem item;
    item.m_strText = element.text.toUtf8().toStdString();
    item.m_strObject = element.attribute("object").toUtf8().toStdString();
    item.m_strImage = element.attribute("image").toUtf8().toStdString();
    item.m_nX = XmlTable::LocationAttribute(element, "location-x");
    item.m_nY = XmlTable::LocationAttribute(element, "location-y");
    return item;
}

} // namespace

int CZtPixmapPool::LoadXml(QString fileName)
{
    // Decoded by the file's own mark or declaration.
    return XmlTable::Load(fileName, kMessages, Pool::Entries(ReadEntry));
}

int CZtPixmapPool::GetItem(int id, PixmapItem& item)
{
    return Pool::GetItem(id, item) == Pool::Lookup::Found ? 0 : -1;
}

QMap<unsigned int, PixmapItem>* CZtPixmapPool::PoolMap()
{
    return Pool::PoolMap();
}

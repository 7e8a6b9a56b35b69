// CZtPixmapPool: loading image-description files into the process-wide pool.
#include "base_ui/tools/ztpixmappool.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include "base_ui/tools/xmltable.h"
#include "foundation/logstream.h"

namespace {

const char* const kMethod = "CZtPixmapPool::LoadXml";

// Created on first use and never freed: entries live until the process ends.
QMap<unsigned int, PixmapItem>* s_pPoolMap = nullptr;

void StoreEntry(const QDomElement& element)
{
    PixmapItem item;
    item.m_strText = element.text().toUtf8().toStdString();
    item.m_strObject = element.attribute("object").toUtf8().toStdString();
    item.m_strImage = element.attribute("image").toUtf8().toStdString();
    item.m_nX = XmlTable::LocationAttribute(element, "location-x");
    item.m_nY = XmlTable::LocationAttribute(element, "location-y");
    const int id = element.attribute("id").toInt(nullptr, 10);
    CZtPixmapPool::PoolMap()->insert(static_cast<unsigned int>(id), item);
}

} // namespace

int CZtPixmapPool::LoadXml(QString fileName)
{
    if (fileName.isEmpty()) {
        ZT_LOG_TRACE(kMethod) << "file name is empty.";
        return -1;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZT_LOG_ERROR(kMethod) << "Open " << fileName.toStdWString() << " failed.";
        return -1;
    }

    int result = 0;
    QDomDocument document;
    int row = 0;
    int column = 0;
    // The parser decodes the file by its own mark or declaration.
    if (!XmlTable::Parse(file.readAll(), &document, &row, &column)) {
        ZT_LOG_ERROR(kMethod) << "Parse file failed at line row : " << row << " and column :" << column
                              << ".";
        result = -1;
    }
    if (document.isNull()) {
        ZT_LOG_ERROR(kMethod) << "Document is null!";
        file.close();
        return -1;
    }

    XmlTable::ForEachEntry(document, [](const QDomElement& element) {
        if (element.tagName() == "s") {
            StoreEntry(element);
        } else {
            QMessageLogger().debug() << element.tagName() << ":" << element.text();
        }
    });
    file.close();
    return result;
}

int CZtPixmapPool::GetItem(int id, PixmapItem& item)
{
    item.clear();
    const QMap<unsigned int, PixmapItem>* map = PoolMap();
    if (map->isEmpty()) {
        return -1;
    }
    const auto found = map->constFind(static_cast<unsigned int>(id));
    if (found == map->constEnd()) {
        return -1;
    }
    item = found.value();
    return 0;
}

QMap<unsigned int, PixmapItem>* CZtPixmapPool::PoolMap()
{
    if (s_pPoolMap == nullptr) {
        s_pPoolMap = new QMap<unsigned int, PixmapItem>();
    }
    return s_pPoolMap;
}

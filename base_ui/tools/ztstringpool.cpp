// CZtStringPool: loading XML string tables into the process-wide pool.
#include "base_ui/tools/ztstringpool.h"

#include <QByteArray>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>

#include "base_ui/tools/loadlogopool.h"
#include "base_ui/tools/xmltable.h"
#include "foundation/logstream.h"

namespace {

const char* const kMethod = "CZtStringPool::LoadXml";

// Created on first use and never freed: entries live until the process ends.
QMap<unsigned int, StringItem>* s_pPoolMap = nullptr;

QString DecodeTable(QByteArray bytes)
{
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    return QString::fromUtf8(bytes);
}

void StoreEntry(const QDomElement& element)
{
    StringItem item;
    item.m_strText = element.text().replace("\\r\\n", "\r\n").toUtf8().toStdString();
    item.m_strObject = element.attribute("object").toUtf8().toStdString();
    item.m_nX = XmlTable::LocationAttribute(element, "location-x");
    item.m_nY = XmlTable::LocationAttribute(element, "location-y");
    const int id = element.attribute("id").toInt(nullptr, 10);
    CZtStringPool::PoolMap()->insert(static_cast<unsigned int>(id), item);
}

} // namespace

int CZtStringPool::LoadXml(QString fileName)
{
    if (fileName.isEmpty()) {
        ZT_LOG_TRACE(kMethod) << "file name is empty.";
        return -1;
    }
    if (!QFile::exists(fileName)) {
        ZT_LOG_TRACE(kMethod) << "file is not exist.";
        return -1;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ZT_LOG_ERROR(kMethod) << "Open " << fileName.toStdWString() << " failed.";
        return -1;
    }

    const QString text = LoadLogoPool::replace(DecodeTable(file.readAll()));

    int result = 0;
    QDomDocument document;
    int row = 0;
    int column = 0;
    if (!XmlTable::Parse(text, &document, &row, &column)) {
        ZT_LOG_ERROR(kMethod) << "Parse file failed at line row :" << row << " and column : " << column;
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

int CZtStringPool::GetItem(int id, StringItem& item)
{
    item.clear();
    const QMap<unsigned int, StringItem>* map = PoolMap();
    if (map->isEmpty()) {
        return -1;
    }
    const auto found = map->constFind(static_cast<unsigned int>(id));
    if (found != map->constEnd()) {
        item = found.value();
    }
    return 0;
}

QMap<unsigned int, StringItem>* CZtStringPool::PoolMap()
{
    if (s_pPoolMap == nullptr) {
        s_pPoolMap = new QMap<unsigned int, StringItem>();
    }
    return s_pPoolMap;
}

// CZtStringPool: loading XML string tables into the process-wide pool.
#include "base_ui/tools/ztstringpool.h"

#include <QByteArray>

#include "base_ui/tools/loadlogopool.h"
#include "base_ui/tools/tablepool.h"
#include "base_ui/tools/xmltable.h"

namespace {

using Pool = TablePool<StringItem>;

// The third text is set here, while the image pool passes nullptr in its place, so a missing
// string table has its own message.
const XmlTable::Messages kMessages = {
    "CZtStringPool::LoadXml",
    "file name is empty.",
    "file is not exist.",
    "Open %1 failed.",
    "Parse file failed at line row :%2 and column : %3",
};

// UTF-8 up to the first zero byte, without a leading byte-order mark, with the
// product texts replaced.
QString DecodeTable(QByteArray bytes)
{
    const int zero = bytes.indexOf('\0');
    // Cutting at the first zero byte comes before decoding, so anything stored after it never
    // reaches the parser.
    if (zero >= 0) {
        bytes.truncate(zero);
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    return LoadLogoPool::replace(QString::fromUtf8(bytes));
}

StringItem ReadEntry(const XmlTable::Entry& element)
{
    StringItem item;
    item.m_strText = QString(element.text).replace("\\r\\n", "\r\n").toUtf8().toStdString();
    item.m_strObject = element.attribute("object").toUtf8().toStdString();
    item.m_nX = XmlTable::LocationAttribute(element, "location-x");
    item.m_nY = XmlTable::LocationAttribute(element, "location-y");
    return item;
}

} // namespace

int CZtStringPool::LoadXml(QString fileName)
{
    return XmlTable::Load(fileName, kMessages, Pool::Entries(ReadEntry), DecodeTable);
}

int CZtStringPool::GetItem(int id, StringItem& item)
{
    // A missing id still gives 0, so callers must look at the item itself to tell it from a hit;
    // CZtPixmapPool::GetItem gives -1 there.
    return Pool::GetItem(id, item) == Pool::Lookup::Empty ? -1 : 0;
}

QMap<unsigned int, StringItem>* CZtStringPool::PoolMap()
{
    return Pool::PoolMap();
}

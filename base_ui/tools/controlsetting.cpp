// CControlSetting: getters over the string pool and text eliding.
#include "base_ui/tools/controlsetting.h"

#include <QFontMetrics>

#include "base_ui/tools/ztstringpool.h"

namespace {

// Returns a copy of the entry, so callers hold no reference into the pool. The lookup result is
// not tested: for an id that is not held, the item's defaults are what the getters pass on.
StringItem LookUp(int id)
{
    StringItem item;
    CZtStringPool::GetItem(id, item);
    return item;
}

} // namespace

std::string CControlSetting::Get_Text(int id)
{
    return LookUp(id).m_strText;
}

std::string CControlSetting::Get_Str_Object(int id)
{
    return LookUp(id).m_strObject;
}

int CControlSetting::Get_Int(int id)
{
    // The whole text must be a number: "12px" gives 0.
    return QString::fromUtf8(LookUp(id).m_strText.c_str()).toInt(nullptr, 10);
}

QPoint CControlSetting::Get_Text_Pos(int id)
{
    const StringItem item = LookUp(id);
    return QPoint(item.m_nX, item.m_nY);
}

QString CControlSetting::Elide_Text(QFont font, QString text, int width)
{
    const QFontMetrics metrics(font);
    // Text narrower than the limit is returned untouched.
    if (metrics.horizontalAdvance(text) >= width) {
        text = metrics.elidedText(text, Qt::ElideRight, width, 0);
    }
    return text;
}

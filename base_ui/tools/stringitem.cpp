/*
 * Keeps the constructor and clear() on one blank state, empty strings and -1 coordinates, so a
 * reused object carries nothing over; a new field belongs in every function here.
 */
#include "base_ui/tools/stringitem.h"

StringItem::StringItem() : m_nX(-1), m_nY(-1) {}

StringItem::StringItem(const StringItem& other)
    : m_strText(other.m_strText), m_strObject(other.m_strObject), m_nX(other.m_nX), m_nY(other.m_nY)
{
}

StringItem& StringItem::operator=(const StringItem& other)
{
    if (this != &other) {
        m_strText = other.m_strText;
        m_strObject = other.m_strObject;
        m_nX = other.m_nX;
        m_nY = other.m_nY;
    }
    return *this;
}

void StringItem::clear()
{
    m_strText.clear();
    m_strObject.clear();
    m_nX = -1;
    m_nY = -1;
}

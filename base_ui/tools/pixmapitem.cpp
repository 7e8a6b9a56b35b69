/*
 * Creates, copies and resets a pool entry whose blank state is empty strings and -1 coordinates.
 * Copying is written out member by member, so a new field must be added to each function here.
 */
#include "base_ui/tools/pixmapitem.h"

PixmapItem::PixmapItem() : m_nX(-1), m_nY(-1) {}

PixmapItem::PixmapItem(const PixmapItem& other)
    : m_strText(other.m_strText), m_strObject(other.m_strObject), m_strImage(other.m_strImage),
      m_nX(other.m_nX), m_nY(other.m_nY)
{
}

PixmapItem& PixmapItem::operator=(const PixmapItem& other)
{
    if (this != &other) {
        m_strText = other.m_strText;
        m_strObject = other.m_strObject;
        m_strImage = other.m_strImage;
        m_nX = other.m_nX;
        m_nY = other.m_nY;
    }
    return *this;
}

void PixmapItem::clear()
{
    m_strText.clear();
    m_strObject.clear();
    m_strImage.clear();
    m_nX = -1;
    m_nY = -1;
}

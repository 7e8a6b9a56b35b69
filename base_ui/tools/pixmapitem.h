#pragma once
// One entry of the pixmap pool.
#include <string>

class PixmapItem
{
public:
    PixmapItem();
    PixmapItem(const PixmapItem& other);
    PixmapItem& operator=(const PixmapItem& other);

    void clear();

    std::string m_strText;   // UTF-8; kept with the entry, read by nothing in the kit
    std::string m_strObject; // UTF-8, empty when the file gives none
    std::string m_strImage;  // UTF-8, a file or resource path exactly as written
    int m_nX;                // -1 when the file gives none
    int m_nY;                // -1 when the file gives none
};

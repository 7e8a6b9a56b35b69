#pragma once
// One entry of the string pool.
#include <string>

class StringItem
{
public:
    StringItem();
    StringItem(const StringItem& other);
    StringItem& operator=(const StringItem& other);

    void clear();

    std::string m_strText;   // UTF-8
    std::string m_strObject; // UTF-8, empty when the table gives none
    int m_nX;                // -1 when the table gives none
    int m_nY;                // -1 when the table gives none
};

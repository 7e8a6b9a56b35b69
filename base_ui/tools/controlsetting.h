#pragma once
// Static operations that connect the resource pools to widgets. Further
// operations (styling setters, image getters) live in their own source files.
#include <QFont>
#include <QPoint>
#include <QString>
#include <string>

class CControlSetting
{
public:
    // Getters over the string pool: an id that is not held gives an empty entry.
    static std::string Get_Text(int id);       // UTF-8
    static std::string Get_Str_Object(int id); // UTF-8
    static int Get_Int(int id);                // 0 when not a decimal number
    static QPoint Get_Text_Pos(int id);        // (-1, -1) when not held
    static QString Elide_Text(QFont font, QString text, int width);

private:
    CControlSetting() = delete;
};

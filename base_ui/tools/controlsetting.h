#pragma once
// Static operations that connect the resource pools to widgets. Further
// operations (styling setters, image getters) live in their own source files.
#include <QFont>
#include <QPoint>
#include <QString>
#include <string>

class QAbstractButton;
class QLabel;
class CCommonButton;
class SChangeButtonIcon;

class CControlSetting
{
public:
    // Getters over the string pool: an id that is not held gives an empty entry.
    static std::string Get_Text(int id);       // UTF-8
    static std::string Get_Str_Object(int id); // UTF-8
    static int Get_Int(int id);                // 0 when not a decimal number
    static QPoint Get_Text_Pos(int id);        // (-1, -1) when not held
    static QString Elide_Text(QFont font, QString text, int width);

    // Styling setters: apply a pool entry to a widget (a null widget is logged and ignored).
    // Modes are bit 1 (object name) and bit 2 (text) unless the operation says otherwise.
    static void Set_Btn_Style(QAbstractButton* button, int id, int mode); // 3 exactly also moves
    static void Set_Check_Box_Text(QAbstractButton* checkBox, int id, int mode);
    static void Set_Label_Text(QLabel* label, int id, int mode); // 0 move, 1 name, 2 text, 3 all
    static void Set_SkinLabel_Text(QLabel* label, int id, int mode);
    static void Set_Label_Pixmap(QLabel* label, int id);
    static void Set_Change_Btn_Style(CCommonButton* button, int id, int mode);
    static void Set_Change_Btn_Style_Pixmap(CCommonButton* button, int id, int mode);
    static void Set_Change_Btn_Icon_Style(SChangeButtonIcon* button, int id, int mode); // values 1 to 3
    static void Set_Check_Box_State(QAbstractButton* checkBox, int value);
    // Getters over the pixmap pool.
    static std::string Get_Image(int id); // "error" when not held
    static QPoint Get_Pixmap_Pos(int id); // (0, 0) when not held

private:
    CControlSetting() = delete;
};

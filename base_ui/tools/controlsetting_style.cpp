// CControlSetting: styling setters and the getters over the pixmap pool.
#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/schangebuttonicon.h"
#include "base_ui/tools/controlsetting.h"
#include "base_ui/tools/ztpixmappool.h"
#include "base_ui/tools/ztstringpool.h"
#include "foundation/logstream.h"

namespace {

// Bit flags for the button helpers, which test them with &, so 3 (binary 11) asks for name and
// text together.
const int kModeName = 1;
const int kModeText = 2;

// Pool strings are UTF-8, up to their first zero byte.
QString FromPool(const std::string& text)
{
    return QString::fromUtf8(text.c_str());
}

// The return code is dropped, so a failed lookup is not reported here. The item starts with empty
// texts and -1 coordinates before the pool fills it.
StringItem StringEntry(int id)
{
    StringItem item;
    CZtStringPool::GetItem(id, item);
    return item;
}

PixmapItem PixmapEntry(int id)
{
    PixmapItem item;
    CZtPixmapPool::GetItem(id, item);
    return item;
}

// A -1 in either coordinate leaves the widget where it is: (10, -1) does not move it, while (0, 0)
// does.
void MoveToEntry(QWidget* widget, const StringItem& item)
{
    if (item.m_nX != -1 && item.m_nY != -1) {
        widget->move(item.m_nX, item.m_nY);
    }
}

// Label modes: 0 move, 1 name, 2 text, 3 name, text and move; other values do nothing.
void ApplyLabelEntry(QLabel* label, int id, int mode)
{
    // Checked before the lookup, so an out-of-range mode never reaches the pool.
    if (mode < 0 || mode > 3) {
        return;
    }
    const StringItem item = StringEntry(id);
    if (mode == 1 || mode == 3) {
        label->setObjectName(FromPool(item.m_strObject));
    }
    if (mode == 2 || mode == 3) {
        label->setText(FromPool(item.m_strText));
        // Resizes only after the new text is set, because the size hint depends on it.
        label->adjustSize();
    }
    if (mode == 0 || mode == 3) {
        MoveToEntry(label, item);
    }
}

// Tests bits rather than whole values: mode 5 (binary 101) sets only the name, and mode 0 changes
// nothing. Position is left to the caller.
void ApplyButtonEntry(QAbstractButton* button, const StringItem& item, int mode)
{
    if (mode & kModeName) {
        button->setObjectName(FromPool(item.m_strObject));
    }
    if (mode & kModeText) {
        button->setText(FromPool(item.m_strText));
        button->adjustSize();
    }
}

// Follows the same bits as ApplyButtonEntry, but the caption goes through setBtnText.
void ApplyCommonButtonEntry(CCommonButton* button, const StringItem& item, int mode)
{
    if (mode & kModeName) {
        button->setObjectName(FromPool(item.m_strObject));
    }
    if (mode & kModeText) {
        button->setBtnText(FromPool(item.m_strText));
        button->adjustSize();
    }
}

} // namespace

void CControlSetting::Set_Btn_Style(QAbstractButton* button, int id, int mode)
{
    if (button == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Btn_Style") << "invalid parameters.";
        return;
    }
    const StringItem item = StringEntry(id);
    ApplyButtonEntry(button, item, mode);
    // Compares the whole value, unlike the bit tests above: mode 7 would set name and text yet not
    // move the button.
    if (mode == 3) {
        MoveToEntry(button, item);
    }
}

// Never moves the check box, even with mode 3, where Set_Btn_Style would apply the entry's
// position.
void CControlSetting::Set_Check_Box_Text(QAbstractButton* checkBox, int id, int mode)
{
    if (checkBox == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Check_Box_Text") << "invalid parameters.";
        return;
    }
    ApplyButtonEntry(checkBox, StringEntry(id), mode);
}

void CControlSetting::Set_Label_Text(QLabel* label, int id, int mode)
{
    if (label == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Label_Text") << "invalid parameters.";
        return;
    }
    ApplyLabelEntry(label, id, mode);
}

// Shares ApplyLabelEntry with Set_Label_Text, so a change to the modes there affects both setters.
void CControlSetting::Set_SkinLabel_Text(QLabel* label, int id, int mode)
{
    if (label == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_SkinLabel_Text") << " invalid parameters.";
        return;
    }
    ApplyLabelEntry(label, id, mode);
}

// The label takes the size of the loaded picture. A path that cannot be loaded yields a null
// pixmap, which leaves the label without a picture.
void CControlSetting::Set_Label_Pixmap(QLabel* label, int id)
{
    if (label == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Label_Pixmap") << "invalid parameters.";
        return;
    }
    label->setPixmap(QPixmap(FromPool(PixmapEntry(id).m_strImage)));
    label->adjustSize();
}

void CControlSetting::Set_Change_Btn_Style(CCommonButton* button, int id, int mode)
{
    if (button == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Change_Btn_Style") << "invalid parameters.";
        return;
    }
    // The image path is set whatever the mode is, even 0; mode governs only the name and text.
    button->setBtnImagePath(FromPool(PixmapEntry(id).m_strImage));
    ApplyCommonButtonEntry(button, StringEntry(id), mode);
}

void CControlSetting::Set_Change_Btn_Style_Pixmap(CCommonButton* button, int id, int mode)
{
    if (button == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Change_Btn_Style_Pixmap") << "invalid parameters.";
        return;
    }
    // The image entry is looked up but, as before, not applied.
    PixmapEntry(id);
    ApplyCommonButtonEntry(button, StringEntry(id), mode);
}

void CControlSetting::Set_Change_Btn_Icon_Style(SChangeButtonIcon* button, int id, int mode)
{
    if (button == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Change_Btn_Icon_Style")
            << "p_btn_icon == NULL invalid parameters.";
        return;
    }
    const PixmapItem image = PixmapEntry(id);
    const StringItem text = StringEntry(id);
    // Modes are matched as whole values here, so 0 or 7 does nothing. Mode 1 takes the object name
    // from the pixmap entry, whereas mode 3 takes it from the string entry.
    switch (mode) {
    case 1:
        button->setChangedIconPath(FromPool(image.m_strImage));
        button->setObjectName(FromPool(image.m_strObject));
        break;
    case 2:
        button->setText(FromPool(text.m_strText));
        button->adjustIconSize();
        break;
    case 3:
        button->setChangedIconPath(FromPool(image.m_strImage));
        button->setObjectName(FromPool(text.m_strObject));
        button->setText(FromPool(text.m_strText));
        button->adjustIconSize();
        break;
    default:
        break;
    }
}

void CControlSetting::Set_Check_Box_State(QAbstractButton* checkBox, int value)
{
    if (checkBox == nullptr) {
        ZT_LOG_ERROR("CControlSetting::Set_Check_Box_State") << "invalid parameters.";
        return;
    }
    // Any nonzero value checks the box, so 2 and -1 count the same as 1.
    checkBox->setChecked(value != 0);
}

// A failed lookup gives the literal text "error", while an entry that has no image gives an empty
// string, so callers must tell the two apart.
std::string CControlSetting::Get_Image(int id)
{
    PixmapItem item;
    if (CZtPixmapPool::GetItem(id, item) != 0) {
        return "error";
    }
    return item.m_strImage;
}

// A failed lookup gives (0, 0), but an entry found without coordinates gives (-1, -1).
QPoint CControlSetting::Get_Pixmap_Pos(int id)
{
    PixmapItem item;
    if (CZtPixmapPool::GetItem(id, item) != 0) {
        return QPoint(0, 0);
    }
    return QPoint(item.m_nX, item.m_nY);
}

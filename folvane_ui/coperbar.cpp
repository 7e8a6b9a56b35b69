/*
 * Turns the use of its three controls into signals and leaves the action to whoever is connected.
 * It keeps no state of its own about hidden files or the selection. setDisabledState() switches
 * the controls together, and the paint handler fills the strip behind them.
 */
#include "folvane_ui/coperbar.h"

#include <QMouseEvent>
#include <QPainter>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/indexcheckbutton.h"
#include "base_ui/tools/controlsetting.h"
#include "folvane_ui/pickergeometry.h"

namespace {

// The four numbers after each url are the cuts from the top, right, bottom and left of one image
// strip. Left and right add up to 70 in each rule, and the left cut selects the 14-pixel picture:
// 0, 14, 28 or 42. A strip of another width needs new right cuts.
const char* const kCheckBoxStyle =
    "QCheckBox{color:rgba(255,255,255, 50%);font-size:12px;outline:none;background-color:transparent;}"
    "QCheckBox::indicator{width: 14px;height: 14px;}"
    "QCheckBox::indicator:unchecked {border-image: url(:/image/pix_checkbox_bg.png)  0 70 0 0 repeat  "
    "repeat;}"
    "QCheckBox::indicator:unchecked:hover {border-image: url(:/image/pix_checkbox_bg.png)  0 56 0 14 repeat  "
    "repeat;}"
    "QCheckBox::indicator:unchecked:pressed {border-image: url(:/image/pix_checkbox_bg.png)  0 28 0 42 "
    "repeat  "
    "repeat;}"
    "QCheckBox::indicator:checked {border-image: url(:/image/pix_checkbox_bg.png)  0 42 0 28 repeat  repeat;}"
    "QCheckBox::indicator:checked:hover {border-image: url(:/image/pix_checkbox_bg.png)  0 28 0 42 repeat  "
    "repeat;}"
    "QCheckBox::indicator:checked:pressed {border-image: url(:/image/pix_checkbox_bg.png)  0 42 0 28 repeat  "
    "repeat;}";

QString textOf(int id)
{
    return QString::fromStdString(CControlSetting::Get_Text(id));
}

} // namespace

COperBar::COperBar(QWidget* parent) : QWidget(parent)
{
    resize(folvane::kDialogWidth, folvane::kOperBarHeight);

    m_pCheckBox = new CIndexCheckButton(this);
    // Set before the connection is made, so the starting state cannot send sig_hidefile().
    m_pCheckBox->setChecked(false);
    connect(m_pCheckBox, &QCheckBox::stateChanged, this, &COperBar::slt_checkBoxClicked);
    m_pCheckBox->move(43, 15);
    m_pCheckBox->setStyleSheet(QString::fromLatin1(kCheckBoxStyle));
    m_pCheckBox->setText(textOf(970525));

    m_pOkBtn = new CCommonButton(QStringLiteral("://image/btn_blue.png"), 4, this);
    m_pOkBtn->setBtnText(textOf(970526));
    m_pOkBtn->adjustSize();
    // Centring needs the final heights, so resize() and adjustSize() have to run first. In a bar
    // 42 high, a button 28 high lands at y = 7.
    m_pOkBtn->move(415, (height() - m_pOkBtn->height()) / 2);
    connect(m_pOkBtn, &CCommonButton::clicked, this, &COperBar::slt_btnOKClicked);

    m_pCancelBtn = new CCommonButton(QStringLiteral("://image/btn_red.png"), 4, this);
    m_pCancelBtn->setBtnText(textOf(970527));
    m_pCancelBtn->adjustSize();
    m_pCancelBtn->move(330, (height() - m_pCancelBtn->height()) / 2);
    connect(m_pCancelBtn, &CCommonButton::clicked, this, &COperBar::slt_btnCancelClicked);
}

COperBar::~COperBar() = default;

// The slots below do not test this state, so whether a click still gets through is up to the
// controls.
void COperBar::setDisabledState(bool disabled)
{
    m_pCheckBox->setDisabled(disabled);
    m_pOkBtn->setBtnInvalid(disabled);
    m_pCancelBtn->setBtnInvalid(disabled);
}

void COperBar::slt_btnOKClicked()
{
    emit sig_ok();
}

void COperBar::slt_btnCancelClicked()
{
    emit sig_close();
}

// Runs on each change of state, including one made by code and not by a click. Despite the
// signal's name, true means that the box is checked and hidden files are to be shown. A partially
// checked state sends nothing.
void COperBar::slt_checkBoxClicked(int state)
{
    if (state == Qt::Unchecked) {
        emit sig_hidefile(false);
    } else if (state == Qt::Checked) {
        emit sig_hidefile(true);
    }
}

// Presses on the bar's free surface stop here and never reach the dialog.
void COperBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

// QWidget's own handler would ignore the release and so pass it to the parent, which never saw the
// press.
void COperBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void COperBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor bg(m_strBgColor);
    // Pen and brush share one colour, so the rectangle shows no outline.
    painter.setPen(bg);
    painter.setBrush(QBrush(bg, Qt::SolidPattern));
    painter.drawRect(rect());
}

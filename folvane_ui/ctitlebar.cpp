/*
 * Draws the picker's title strip and turns left-button drags on it into moves of the parent
 * widget. Press, move and release share m_bDragging and m_ptLast, and the close button's click is
 * only passed on as sig_closed(), leaving the closing to whoever is connected.
 */
#include "folvane_ui/ctitlebar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/tools/controlsetting.h"
#include "folvane_ui/pickergeometry.h"

CTitleBar::CTitleBar(QWidget* parent) : QWidget(parent)
{
    resize(folvane::kDialogWidth, folvane::kTitleBarHeight);
    m_pCloseBtn = new CCommonButton(QStringLiteral(":/image/btn_close.png"), 3, this);
    m_pCloseBtn->move(width() - m_pCloseBtn->width(), 0);
    // The logo is the host's file, relative to its current folder.
    m_pixLogo.load(QStringLiteral("./ressrc/chs/uircc/") + QStringLiteral("./png/logo_folvane.png"));
    m_pCloseBtn->adjustSize();
    connect(m_pCloseBtn, &CCommonButton::clicked, this, &CTitleBar::slt_closeBtnClicked);
    m_strTitle = QString::fromStdString(CControlSetting::Get_Text(970524));
    m_font = QApplication::font();
    m_font.setPixelSize(12);
    // Built after the pixel size is set, since the marks belong to the font that paintEvent draws
    // with.
    m_marks = folvane::BreakMarks(m_font);
}

CTitleBar::~CTitleBar() = default;

void CTitleBar::setTitle(QString text)
{
    m_strTitle = text;
    update();
}

void CTitleBar::slt_closeBtnClicked()
{
    emit sig_closed();
}

void CTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        // Global coordinates, because the strip moves along with its parent and local ones would
        // shift during the drag.
        m_ptLast = event->globalPos();
        m_bDragging = true;
    }
    // An ignored mouse event goes on to the parent widget.
    event->ignore();
}

void CTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && parentWidget() != nullptr) {
        m_ptCurrent = event->globalPos();
        parentWidget()->move(parentWidget()->pos() + (m_ptCurrent - m_ptLast));
        // Each move applies only the step since the last one: from (100, 50) to (104, 53) the
        // parent shifts by (4, 3).
        m_ptLast = m_ptCurrent;
    }
    event->ignore();
}

void CTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bDragging = false;
    }
    event->ignore();
}

void CTitleBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    const QColor bg(m_strBgColor);
    // The pen matches the fill, so drawRect leaves no visible outline.
    painter.setPen(bg);
    painter.setBrush(QBrush(bg, Qt::SolidPattern));
    painter.drawRect(rect());
    painter.setPen(QColor(m_strTextColor));
    // On one line, as a row shows a name: a break is drawn as its mark.
    painter.drawText(QRect(35, 6, 250, 20), Qt::AlignVCenter, m_marks.shown(m_strTitle));
    painter.drawPixmap(QRect(7, 3, 24, 24), m_pixLogo);
}

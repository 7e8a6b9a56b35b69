/*
 * Lays out a small message box in code, paints its frame and lets the user drag it. Captions and
 * colours both come from textOf(), which looks them up by number. OK and the close button share
 * one slot. With no system frame to drag by, the press handler stores the grab point in
 * m_pDragOffset and the move handler reads it.
 */
#include "folvane_ui/cfvtipsdialog.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/tools/controlsetting.h"

namespace {

QString textOf(int id)
{
    return QString::fromStdString(CControlSetting::Get_Text(id));
}

} // namespace

CFVTipsDialog::CFVTipsDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    // Must precede initUI(), which places the buttons from width() and height(): OK gets y = 182 -
    // 46 = 136.
    setFixedSize(422, 182);
    initUI();
}

CFVTipsDialog::~CFVTipsDialog() = default;

void CFVTipsDialog::initUI()
{
    setWindowModality(Qt::WindowModal);
    m_pDragOffset = std::make_unique<QPoint>(0, 0);

    const QString labelStyle = QStringLiteral("QLabel{font: 12px;color: #ffffff}");
    m_pTitleLabel = new QLabel(this);
    m_pTitleLabel->move(10, 10);
    m_pTitleLabel->setStyleSheet(labelStyle);
    m_pTitleLabel->setText(textOf(970531));
    m_pTitleLabel->adjustSize();

    m_pCloseBtn = new CCommonButton(QStringLiteral("://image/pix_btn_close.png"), 3, this);
    m_pCloseBtn->move(width() - m_pCloseBtn->width() - 1, 1);
    connect(m_pCloseBtn, &CCommonButton::clicked, this, &CFVTipsDialog::closewidget);

    m_pIconLabel = new QLabel(this);
    m_pIconLabel->setPixmap(QPixmap(QStringLiteral("://image/pix_warn.png")));
    m_pIconLabel->move(60, 86);
    m_pIconLabel->adjustSize();

    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setText(textOf(970530));
    m_pTextLabel->setStyleSheet(labelStyle);
    m_pTextLabel->move(m_pIconLabel->x() + m_pIconLabel->width() + 20, 88);

    m_pOkBtn = new CCommonButton(QStringLiteral("://image/btn_blue.png"), 4, this);
    m_pOkBtn->move(width() - 20 - m_pOkBtn->width(), height() - 46);
    m_pOkBtn->setBtnText(textOf(970526));
    connect(m_pOkBtn, &CCommonButton::clicked, this, &CFVTipsDialog::closewidget);
}

void CFVTipsDialog::closewidget()
{
    close();
}

// Keeps the grabbed point under the cursor: a press at global (500, 300) on a window at (400, 250)
// stores (100, 50), and a move to (520, 310) then puts the window at (420, 260).
void CFVTipsDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        *m_pDragOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
    }
}

void CFVTipsDialog::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() is NoButton, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPos() - *m_pDragOffset);
        event->accept();
    }
}

void CFVTipsDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();

    // The transparent pen leaves a fill without outline. The title band fills rows 1 to 40, the
    // line takes row 41 and the body rows 42 to 180, which leaves the outermost pixel for the
    // border.
    painter.setBrush(QBrush(QColor(textOf(970600)), Qt::SolidPattern));
    painter.setPen(Qt::transparent);
    painter.drawRect(1, 1, w - 2, 40);

    painter.setPen(QColor(textOf(970602)));
    painter.drawLine(0, 41, w, 41);

    painter.setBrush(QBrush(QColor(textOf(970601)), Qt::SolidPattern));
    painter.setPen(QPen(Qt::transparent));
    painter.drawRect(1, 42, w - 2, h - 43);

    painter.setPen(QColor(textOf(970603)));
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(w - 1, 0, w - 1, h - 1);
    painter.drawLine(w - 1, h - 1, 0, h - 1);
    painter.drawLine(0, 0, 0, h - 1);
}

#include "folvane_ui/cdisplayareawidget.h"

#include <QPainter>

CDisplayAreaWidget::CDisplayAreaWidget(QWidget* parent) : QWidget(parent)
{
    resize(485, 440);
}

CDisplayAreaWidget::~CDisplayAreaWidget() = default;

void CDisplayAreaWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor bg(m_strBgColor);
    painter.setPen(bg);
    painter.setBrush(QBrush(bg, Qt::SolidPattern));
    painter.drawRect(rect());
}

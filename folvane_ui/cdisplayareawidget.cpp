/*
 * Fills the area behind the rows with one flat colour; pen and brush share it, so the outline that
 * drawRect adds does not show.
 */
#include "folvane_ui/cdisplayareawidget.h"

#include <QPainter>

#include "folvane_ui/pickergeometry.h"

CDisplayAreaWidget::CDisplayAreaWidget(QWidget* parent) : QWidget(parent)
{
    resize(folvane::kRowWidth, folvane::kViewHeight);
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

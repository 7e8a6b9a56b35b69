/*
 * Draws a thumb on a track and translates between its left edge and a percentage of its travel,
 * which is kTrack minus the thumb's width. Drags and setPercent() both change m_rectThumb and
 * m_nPercent and then emit sig_barMove(), on which a listener can read getPercent().
 * percentAfterScroll() touches no widget and only computes a value fit for setPercent().
 */
#include "folvane_ui/chscrollbarwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdint>

#include "folvane_ui/pickergeometry.h"

CHScrollbarWidget::CHScrollbarWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint)
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Moves now arrive with no button held too, which is why mouseMoveEvent() tests m_bDragging.
    setMouseTracking(true);
    resize(folvane::kRowWidth, folvane::kRowHeight);
    resetThumbRect();
}

CHScrollbarWidget::~CHScrollbarWidget() = default;

void CHScrollbarWidget::setContentWidth(int widest)
{
    if (widest <= 0) {
        return;
    }
    // The thumb is to the bar what the view is to the widest row.
    m_nThumbWidth = folvane::kRowWidth * folvane::kRowWidth / widest;
    m_nThumbX = 0;
    m_rectThumb.moveLeft(0);
    m_rectThumb.setWidth(m_nThumbWidth);
    // The percentage returns to 0 without sig_barMove(), so listeners are not told of this reset.
    m_nPercent = 0;
    update();
}

void CHScrollbarWidget::resetThumbRect()
{
    m_rectThumb = QRect(m_nThumbX, m_nThumbY, m_nThumbWidth, m_nThumbHeight);
}

void CHScrollbarWidget::setPercent(int percent)
{
    // With a thumb of 84 the travel is 484 - 84 = 400, and 50 percent puts the left edge at 200.
    // The signal goes out even if the percentage stays the same.
    const int travel = kTrack - m_rectThumb.width();
    m_nPercent = travel > 0 ? std::clamp(percent, 0, 100) : 0;
    m_rectThumb.moveLeft(travel > 0 ? m_nPercent * travel / 100 : 0);
    update();
    emit sig_barMove();
}

int CHScrollbarWidget::percentAfterScroll(int percent, int overhang, int pixels)
{
    if (overhang <= 0) {
        return 0;
    }
    // 64 bits keep the products with 100 from overflowing. With overhang 1000 at 10 percent, 5
    // pixels more give target 105 and 11 percent, while 5 fewer give 95 and 9 percent.
    const std::int64_t now = std::int64_t{overhang} * percent / 100;
    const std::int64_t target = std::clamp<std::int64_t>(now + pixels, 0, overhang);
    // Rounded in the direction of the move, so that a small step still moves.
    const std::int64_t scaled = target * 100;
    const std::int64_t next = pixels > 0 ? (scaled + overhang - 1) / overhang : scaled / overhang;
    return static_cast<int>(std::clamp<std::int64_t>(next, 0, 100));
}

void CHScrollbarWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_rectThumb.contains(event->pos())) {
        m_nMoveCount = 0;
        m_bDragging = true;
        // Remembers where on the thumb it was grabbed, so that it does not jump to the cursor on
        // the first move.
        m_nPressOffset = event->pos().x() - m_rectThumb.x();
    }
}

void CHScrollbarWidget::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_bDragging = false;
    update();
}

void CHScrollbarWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging) {
        return;
    }
    ++m_nMoveCount;
    const int p = event->pos().x();
    const int w = m_rectThumb.width();
    int left;
    // For a thumb of 84 grabbed at offset 20, cursor x up to 20 gives left 0, x up to 420 gives x
    // - 20, and anything beyond gives 400.
    if (p <= m_nPressOffset) {
        left = 0;
    } else if (p <= m_nPressOffset - w + kTrack) {
        left = p - m_nPressOffset;
    } else {
        left = kTrack - w;
    }
    if (left < 0) {
        left = 0; // a thumb as wide as the track has no travel
    }
    m_rectThumb = QRect(left, m_rectThumb.y(), m_nThumbWidth, m_rectThumb.height());
    const int travel = kTrack - w;
    m_nPercent = travel > 0 ? left * 100 / travel : 0;
    // Position and percentage follow each move, but only every second one since the press is
    // reported and repainted.
    if (m_nMoveCount % 2 == 0) {
        emit sig_barMove();
        update();
    }
}

void CHScrollbarWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor bg(m_strBgColor);
    painter.setPen(bg);
    // The widget has no system background, so the whole area must be filled before the thumb is
    // drawn.
    painter.setBrush(QBrush(bg, Qt::SolidPattern));
    painter.drawRect(rect());

    painter.setBrush(QBrush(QColor(m_strFillColor), Qt::SolidPattern));
    painter.setPen(QPen(QBrush(QColor(m_strLineColor)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRoundedRect(m_rectThumb, 4, 5, Qt::AbsoluteSize);
}

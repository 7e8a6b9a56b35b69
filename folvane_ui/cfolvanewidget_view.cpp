// Row binding and scrolling: which slice of the visible rows the 21 row
// widgets show, the vertical thumb the dialog draws, and the horizontal bar.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/chscrollbarwidget.h"
#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/pickergeometry.h"

using folvane::kRowHeight;
using folvane::kRowWidth;

bool CFolvaneWidget::rowsOverflow() const
{
    return m_pModel->rowCount() > m_nRowsNoShift;
}

void CFolvaneWidget::updateHScrollbar()
{
    const int widest = m_pModel->getMaxRowWidth();
    m_nMaxRowWidth = widest;
    if (widest == kRowWidth) {
        if (m_pHScrollbar != nullptr) {
            m_pHScrollbar->hide();
        }
        m_bHScrollVisible = false;
        m_nViewHeight = folvane::kViewHeight;
        m_nRowsVisible = folvane::kItemCount;
        m_nRowsNoShift = folvane::kItemCount - 1;
    } else {
        if (m_pHScrollbar != nullptr) {
            m_pHScrollbar->show();
            m_pHScrollbar->setContentWidth(widest);
        }
        m_bHScrollVisible = true;
        m_nViewHeight = folvane::kViewHeightWithHBar;
        m_nRowsVisible = folvane::kItemCount - 1;
        m_nRowsNoShift = folvane::kItemCount - 2;
    }
    m_nHOffset = 0;
}

void CFolvaneWidget::relayoutRows()
{
    updateHScrollbar();
    // The vertical numbers follow in the binding, once.
    updateItems();
}

int CFolvaneWidget::syncVScrollbar()
{
    const auto rows = static_cast<std::int64_t>(m_pModel->rows().size());
    m_vPosition.setLayout(rows, m_nViewHeight, m_nRowsNoShift, m_nRowsVisible);
    m_nContentHeight = static_cast<int>(std::min<std::int64_t>(m_vPosition.contentHeight(), INT_MAX));
    m_nScrollPercent = m_vPosition.percent();
    m_bVScrollVisible = m_vPosition.overflows();
    if (!m_bVScrollVisible) {
        return m_nScrollPercent;
    }
    m_nThumbHeight = m_vPosition.thumbHeight();
    m_nThumbY = m_vPosition.thumbTop();
    if (!m_pVThumbRect) {
        m_pVThumbRect =
            std::make_unique<QRect>(folvane::kVThumbX, m_nThumbY, folvane::kVThumbWidth, m_nThumbHeight);
    } else {
        m_pVThumbRect->moveTop(m_nThumbY);
        m_pVThumbRect->setHeight(m_nThumbHeight);
    }
    return m_nScrollPercent;
}

void CFolvaneWidget::bindItem(int itemIndex, int row, int y)
{
    CFolvaneItem* item = m_vecItems[static_cast<std::size_t>(itemIndex)];
    if (m_nMaxRowWidth > kRowWidth) {
        item->resize(m_nMaxRowWidth, kRowHeight);
    }
    TreeNode* node = m_pModel->rowNode(row);
    item->setNode(node, row);
    item->show();
    item->move(-m_nHOffset, y);
    item->setSelected(node->strPath == m_strSinglePath);
}

void CFolvaneWidget::hideItem(int itemIndex)
{
    CFolvaneItem* item = m_vecItems[static_cast<std::size_t>(itemIndex)];
    if (m_nMaxRowWidth > kRowWidth) {
        item->resize(m_nMaxRowWidth, kRowHeight);
    }
    item->hide();
}

void CFolvaneWidget::updateItems()
{
    const int rows = m_pModel->rowCount();
    const int items = static_cast<int>(m_vecItems.size());
    int bound = 0;
    // Whatever changed before, the numbers follow the rows and the layout as they are now.
    syncVScrollbar();
    // What this binding shows; between bindings the thumb may be ahead of it.
    if (m_bVScrollVisible) {
        m_nFirstRow = static_cast<int>(m_vPosition.firstRow());
        m_nRowShift = m_vPosition.rowShift();
        m_nItemsInUse = m_vPosition.itemsInUse();
        Q_ASSERT(m_nFirstRow < rows);
        for (int i = 0; i < m_nItemsInUse && i < items && m_nFirstRow + i < rows; ++i) {
            bindItem(i, m_nFirstRow + i, kRowHeight * i - m_nRowShift);
            bound = i + 1;
        }
    } else {
        m_nFirstRow = 0;
        for (int i = 0; i < rows && i < items; ++i) {
            bindItem(i, i, kRowHeight * i);
            bound = i + 1;
        }
    }
    // A widget that shows no row is hidden, so none keeps a stale row in view.
    for (int i = bound; i < items; ++i) {
        hideItem(i);
    }
    if (m_pVTrackRect) {
        update(*m_pVTrackRect);
    }
}

void CFolvaneWidget::slt_getSinglePath(int row)
{
    if (row < 0 || row >= m_pModel->rowCount()) {
        return;
    }
    m_strSinglePath = m_pModel->rowNode(row)->strPath;
    updateItems();
}

int CFolvaneWidget::hOverhang() const
{
    return m_nMaxRowWidth - m_pHScrollbar->width() - 1;
}

void CFolvaneWidget::slt_moveHBar()
{
    if (m_pHScrollbar == nullptr || m_pDisplayArea == nullptr) {
        return;
    }
    m_nHOffset = hOverhang() * m_pHScrollbar->getPercent() / 100;
    for (CFolvaneItem* item : m_vecItems) {
        item->move(-m_nHOffset, item->y());
    }
}

void CFolvaneWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_pModel->loading() || !m_pVThumbRect) {
        return;
    }
    if (event->button() == Qt::LeftButton && m_pVThumbRect->contains(event->pos())) {
        m_nMoveCount = 0;
        m_bVThumbDragging = true;
        m_nPressOffset = event->pos().y() - m_pVThumbRect->top();
    }
}

void CFolvaneWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pModel->loading() || !m_bVThumbDragging || !rowsOverflow() || !m_pVThumbRect) {
        return;
    }
    ++m_nMoveCount;
    m_vPosition.dragThumbTo(event->pos().y() - m_nPressOffset);
    // The rows follow on every third move; the others move the numbers only.
    if (m_nMoveCount % 3 == 0) {
        updateItems();
    } else {
        syncVScrollbar();
    }
}

void CFolvaneWidget::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    if (m_pModel->loading()) {
        return;
    }
    if (m_bVThumbDragging) {
        // The last moves may have moved the numbers only: the rows shown become the thumb's, exactly.
        updateItems();
    }
    m_bVThumbDragging = false;
    update();
}

void CFolvaneWidget::wheelVertical(int angleDelta)
{
    if (!rowsOverflow()) {
        m_wheelVertical.reset();
        return;
    }
    const int steps = m_wheelVertical.take(angleDelta, QApplication::wheelScrollLines());
    // A positive delta turns away from the user: back towards the first row.
    if (steps != 0 && !m_vPosition.scrollRows(-std::int64_t{steps})) {
        m_wheelVertical.reset(); // an end stopped it: nothing is kept for later
    }
}

void CFolvaneWidget::wheelHorizontal(int angleDelta)
{
    if (!m_bHScrollVisible || m_pHScrollbar == nullptr) {
        m_wheelHorizontal.reset();
        return;
    }
    const int steps = m_wheelHorizontal.take(angleDelta, QApplication::wheelScrollLines());
    if (steps == 0) {
        return;
    }
    const int percent = m_pHScrollbar->getPercent();
    const int next = CHScrollbarWidget::percentAfterScroll(percent, hOverhang(), -steps * kRowHeight);
    if (next == percent) {
        m_wheelHorizontal.reset();
        return;
    }
    m_pHScrollbar->setPercent(next);
}

void CFolvaneWidget::wheelEvent(QWheelEvent* event)
{
    if (m_pModel->loading()) {
        return;
    }
    // The stronger axis decides, so a sideways swipe never moves the rows up or down.
    const QPoint delta = event->angleDelta();
    if (std::abs(delta.x()) > std::abs(delta.y())) {
        wheelHorizontal(delta.x());
        return;
    }
    wheelVertical(delta.y());
    updateItems();
}

void CFolvaneWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QColor bg(m_strBgColor);
    painter.setPen(bg);
    painter.setBrush(QBrush(bg, Qt::SolidPattern));
    painter.drawRect(rect());
    if (m_bVScrollVisible && m_pVThumbRect) {
        painter.setBrush(QBrush(QColor(m_strTrackColor), Qt::SolidPattern));
        painter.setPen(QPen(QBrush(QColor(m_strThumbColor)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRoundedRect(*m_pVThumbRect, 5, 4, Qt::AbsoluteSize);
    }
}

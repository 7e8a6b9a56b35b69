// Row binding and scrolling: which slice of the visible rows the 21 row
// widgets show, the vertical thumb the dialog draws, and the horizontal bar.
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>
#include <algorithm>

#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/chscrollbarwidget.h"
#include "folvane_ui/foldertreemodel.h"

namespace {

constexpr int kRowHeight = 22;
constexpr int kRowWidth = 485;
constexpr int kViewTop = 30; // the view's top in dialog coordinates

} // namespace

bool CFolvaneWidget::rowsOverflow() const
{
    return m_pModel->rowCount() > m_nRowsNoShift;
}

// Only meaningful while the rows overflow, so there is always at least one row.
int CFolvaneWidget::thumbHeight() const
{
    const int rows = m_pModel->rowCount();
    return std::max(m_nViewHeight * m_nRowsNoShift / rows, m_nViewHeight / m_nRowsNoShift);
}

void CFolvaneWidget::updateHScrollbar()
{
    int widest = kRowWidth;
    for (const TreeNode* node : m_pModel->rows()) {
        widest = std::max(widest, node->nRowWidth);
    }
    m_nMaxRowWidth = widest;
    if (widest == kRowWidth) {
        if (m_pHScrollbar != nullptr) {
            m_pHScrollbar->hide();
        }
        m_bHScrollVisible = false;
        m_nViewHeight = 440;
        m_nRowsVisible = 21;
        m_nRowsNoShift = 20;
    } else {
        if (m_pHScrollbar != nullptr) {
            m_pHScrollbar->show();
            m_pHScrollbar->setContentWidth(widest);
        }
        m_bHScrollVisible = true;
        m_nViewHeight = 418;
        m_nRowsVisible = 20;
        m_nRowsNoShift = 19;
    }
    m_nHOffset = 0;
}

void CFolvaneWidget::initVScrollbar()
{
    if (!rowsOverflow()) {
        m_bVScrollVisible = false;
        return;
    }
    m_bVScrollVisible = true;
    m_nThumbHeight = thumbHeight();
    if (!m_pVThumbRect) {
        m_pVThumbRect = std::make_unique<QRect>(488, m_nThumbY, 10, m_nThumbHeight);
    } else {
        m_pVThumbRect->setHeight(m_nThumbHeight);
    }
}

void CFolvaneWidget::updateVScrollbar()
{
    if (!rowsOverflow()) {
        m_bVScrollVisible = false;
        return;
    }
    m_nThumbHeight = thumbHeight();
    if (!m_pVThumbRect) {
        m_pVThumbRect = std::make_unique<QRect>(488, m_nThumbY, 10, m_nThumbHeight);
    }
    const int lowest = m_nViewHeight - m_nThumbHeight + kViewTop;
    if (m_pVThumbRect->top() >= lowest) {
        m_pVThumbRect->moveTop(lowest);
        m_nThumbY = lowest;
    }
    m_pVThumbRect->setHeight(m_nThumbHeight);
    m_nScrollPercent = (m_pVThumbRect->top() - kViewTop) * 100 / (m_nViewHeight - m_nThumbHeight);
}

int CFolvaneWidget::syncVScrollbar()
{
    if (!rowsOverflow()) {
        m_bVScrollVisible = false;
        return m_nScrollPercent;
    }
    m_nThumbHeight = thumbHeight();
    const int travel = m_nViewHeight - m_nThumbHeight;
    const int overhang = m_nContentHeight - m_nViewHeight;
    int offset = overhang > 0 ? m_nScrollOffset * travel / overhang : 0;
    offset = std::clamp(offset, 0, travel);
    const int top = kViewTop + offset;
    m_nThumbY = top;
    if (!m_pVThumbRect) {
        m_pVThumbRect = std::make_unique<QRect>(488, top, 10, m_nThumbHeight);
    } else {
        m_pVThumbRect->moveTop(top);
        m_pVThumbRect->setHeight(m_nThumbHeight);
    }
    m_nScrollPercent = (top - kViewTop) * 100 / travel;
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
    if (rowsOverflow()) {
        m_nScrollOffset = (m_nContentHeight - m_nViewHeight) * m_nScrollPercent / 100;
        m_nFirstRow = m_nScrollOffset / kRowHeight;
        m_nRowShift = m_nScrollOffset % kRowHeight;
        m_nItemsInUse = m_nRowShift != 0 ? m_nRowsVisible : m_nRowsNoShift;
        m_bVScrollVisible = true;
        for (int i = 0; i < m_nItemsInUse && i < items; ++i) {
            if (m_nFirstRow + i >= rows) {
                break;
            }
            bindItem(i, m_nFirstRow + i, kRowHeight * i - m_nRowShift);
            bound = i + 1;
        }
    } else {
        m_nFirstRow = 0;
        m_bVScrollVisible = false;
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

void CFolvaneWidget::slt_moveHBar()
{
    if (m_pHScrollbar == nullptr || m_pDisplayArea == nullptr) {
        return;
    }
    m_nHOffset = (m_nMaxRowWidth - m_pHScrollbar->width() - 1) * m_pHScrollbar->getPercent() / 100;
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
    const int y = event->pos().y();
    const int h = m_pVThumbRect->height();
    int top;
    if (y <= m_nPressOffset + kViewTop) {
        top = kViewTop;
    } else if (y <= m_nPressOffset + kViewTop - 1 + (m_nViewHeight - h)) {
        top = y - m_nPressOffset;
    } else {
        top = m_nViewHeight - h + kViewTop - 1;
    }
    m_nThumbHeight = thumbHeight();
    *m_pVThumbRect = QRect(m_pVThumbRect->x(), top, m_pVThumbRect->width(), m_nThumbHeight);
    m_nScrollPercent = (top - kViewTop) * 100 / (m_nViewHeight - h - 1);
    if (m_nMoveCount % 3 == 0) {
        updateItems();
    }
}

void CFolvaneWidget::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    if (m_pModel->loading()) {
        return;
    }
    m_bVThumbDragging = false;
    update();
}

void CFolvaneWidget::wheelEvent(QWheelEvent* event)
{
    if (m_pModel->loading()) {
        return;
    }
    if (rowsOverflow() && m_pVThumbRect) {
        m_nThumbHeight = thumbHeight();
        const int y = m_pVThumbRect->top();
        const int lowest = m_nViewHeight - m_nThumbHeight + kViewTop;
        int top;
        if (event->angleDelta().y() < 0) {
            top = y > lowest ? lowest : std::min(y + 10, lowest - 1);
        } else {
            top = std::max(y - 10, kViewTop);
        }
        *m_pVThumbRect = QRect(m_pVThumbRect->x(), top, m_pVThumbRect->width(), m_nThumbHeight);
        if (m_pVTrackRect) {
            update(*m_pVTrackRect);
        }
        m_nScrollPercent = (top - kViewTop) * 100 / (m_nViewHeight - m_nThumbHeight - 1);
    }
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

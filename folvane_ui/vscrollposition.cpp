#include "folvane_ui/vscrollposition.h"

#include <QtGlobal>
#include <algorithm>

void CVScrollPosition::setLayout(std::int64_t rows, int viewHeight, int rowsNoShift, int rowsVisible)
{
    Q_ASSERT(rows >= 0 && viewHeight > 0 && rowsNoShift > 0 && rowsVisible >= rowsNoShift);
    m_nRows = rows;
    m_nViewHeight = viewHeight;
    m_nRowsNoShift = rowsNoShift;
    m_nRowsVisible = rowsVisible;
    setOffset(m_nOffset);
}

std::int64_t CVScrollPosition::maxOffset() const
{
    return overflows() ? std::max<std::int64_t>(0, contentHeight() - m_nViewHeight) : 0;
}

void CVScrollPosition::setOffset(std::int64_t offset)
{
    m_nOffset = std::clamp<std::int64_t>(offset, 0, maxOffset());
}

bool CVScrollPosition::scrollRows(std::int64_t rows)
{
    const std::int64_t wanted = m_nOffset + rows * kRowHeight;
    setOffset(wanted);
    return m_nOffset == wanted;
}

int CVScrollPosition::thumbHeight() const
{
    if (!overflows()) {
        return m_nViewHeight;
    }
    // The thumb is to the track what the whole rows of the view are to all rows, at least one row high.
    const auto share = static_cast<int>(std::int64_t{m_nViewHeight} * m_nRowsNoShift / m_nRows);
    return std::max(share, m_nViewHeight / m_nRowsNoShift);
}

int CVScrollPosition::travel() const
{
    return std::max(0, m_nViewHeight - thumbHeight());
}

int CVScrollPosition::thumbTop() const
{
    const std::int64_t span = maxOffset();
    if (span == 0) {
        return kTrackTop;
    }
    // Rounded down; dragThumbTo rounds up, so a dragged top reads back unchanged.
    return kTrackTop + static_cast<int>(m_nOffset * travel() / span);
}

int CVScrollPosition::percent() const
{
    const int track = travel();
    return track > 0 ? (thumbTop() - kTrackTop) * 100 / track : 0;
}

int CVScrollPosition::clampThumbTop(int top) const
{
    return std::clamp(top, kTrackTop, kTrackTop + travel());
}

void CVScrollPosition::dragThumbTo(int top)
{
    const int track = travel();
    if (track == 0) {
        m_nOffset = 0;
        return;
    }
    const std::int64_t along = clampThumbTop(top) - kTrackTop;
    // Rounded up, so that the whole content is reached and the thumb reads back at top.
    setOffset((along * maxOffset() + track - 1) / track);
}

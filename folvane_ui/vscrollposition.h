#pragma once
// The vertical scroll position of the picker's row view, free of widgets: the
// pixel offset of the content above the view is the state; the thumb, the
// percentage, the first row and its shift are derived from it. Offsets are
// 64-bit so that no product of rows and pixels can overflow.
#include <cstdint>

#include "folvane_ui/pickergeometry.h"

class CVScrollPosition
{
public:
    static constexpr int kRowHeight = folvane::kRowHeight;
    static constexpr int kTrackTop = folvane::kViewTop; // the track's top in dialog coordinates

    // Takes the number of rows and the view's layout: its height, the whole rows
    // that fit it and the widgets needed when the first row is cut. The offset
    // stays where it was, clamped to the new end.
    void setLayout(std::int64_t rows, int viewHeight, int rowsNoShift, int rowsVisible);

    std::int64_t rows() const { return m_nRows; }
    bool overflows() const { return m_nRows > m_nRowsNoShift; }
    std::int64_t contentHeight() const { return m_nRows * kRowHeight; }
    // The largest offset: the last row then sits at the bottom of the view.
    std::int64_t maxOffset() const;
    std::int64_t offset() const { return m_nOffset; }
    void setOffset(std::int64_t offset);
    // Moves by whole rows (positive: towards the end); returns false when an
    // end stopped the move short.
    bool scrollRows(std::int64_t rows);

    // Thumb height in pixels, only meaningful while the rows overflow.
    int thumbHeight() const;
    // Pixels the thumb's top can move.
    int travel() const;
    int thumbTop() const;
    int percent() const;
    // The thumb's top for a pointer-driven top, kept on the track.
    int clampThumbTop(int top) const;
    // Puts the thumb's top at top (clamped): the track maps onto the whole
    // content, its top to offset 0 and its bottom to the largest offset.
    void dragThumbTo(int top);

    std::int64_t firstRow() const { return m_nOffset / kRowHeight; }
    int rowShift() const { return static_cast<int>(m_nOffset % kRowHeight); }
    // Widgets bound while the rows overflow.
    int itemsInUse() const { return rowShift() != 0 ? m_nRowsVisible : m_nRowsNoShift; }

private:
    std::int64_t m_nRows = 0;
    int m_nViewHeight = folvane::kViewHeight;
    int m_nRowsNoShift = 20;
    int m_nRowsVisible = 21;
    std::int64_t m_nOffset = 0;
};

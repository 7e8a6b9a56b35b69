#pragma once
// The picker's sizes in pixels and its colours: the dialog, its bars, the
// view between them, and the layout of one row. Painting, hit-testing and
// measuring all read these, so a row is measured as it is drawn.
namespace folvane {

// The dialog and its strips.
constexpr int kDialogWidth = 500;
constexpr int kDialogHeight = 512; // the dialog may be one pixel lower or higher
constexpr int kTitleBarHeight = 30;
constexpr int kOperBarHeight = 42;

// The row view between the bars.
constexpr int kRowHeight = 22;
constexpr int kRowWidth = 485; // the view's width and the least width of a row
constexpr int kViewLeft = 1;
constexpr int kViewTop = kTitleBarHeight; // in dialog coordinates
constexpr int kViewHeight = 440;          // without the horizontal bar
constexpr int kViewHeightWithHBar = 418;
constexpr int kHBarTop = kViewTop + kViewHeightWithHBar; // the horizontal bar covers the view's bottom
constexpr int kItemCount = 21;                           // row widgets: one more than fit without a shift

// The vertical bar the dialog draws at its right edge.
constexpr int kVTrackX = 487;
constexpr int kVTrackWidth = 13;
constexpr int kVThumbX = 488;
constexpr int kVThumbWidth = 10;

// One row: expander, check box (where the row has its place), icon and name,
// each placed after the one before; the whole row moves right by a step per level.
constexpr int kIndentBase = 23; // the expander's x at depth 0
constexpr int kIndentStep = 21;
constexpr int kExpanderTop = 6;
constexpr int kExpanderSize = 11;
constexpr int kCheckAfterExpander = 19; // from the expander's x
constexpr int kCheckTop = 5;
constexpr int kCheckSize = 13;
constexpr int kIconAfterCheck = 36;    // from the expander's x, past the check box's place
constexpr int kIconAfterExpander = 19; // from the expander's x, without a check box's place
constexpr int kIconTop = 4;
constexpr int kIconSize = 16;
constexpr int kTextAfterIcon = 21; // from the icon's x
constexpr int kTextTop = 4;
constexpr int kTextHeight = 18;
constexpr int kTextTail = 5; // after the name: part of its hit area with check boxes, and of the row's width

constexpr int expanderX(int depth)
{
    return kIndentBase + kIndentStep * depth;
}
constexpr int iconX(int depth, bool checkPlace)
{
    return expanderX(depth) + (checkPlace ? kIconAfterCheck : kIconAfterExpander);
}
constexpr int textX(int depth, bool checkPlace)
{
    return iconX(depth, checkPlace) + kTextAfterIcon;
}
// The width a row needs for a name textWidth pixels wide (before the least width applies).
constexpr int rowWidthFor(int depth, bool checkPlace, int textWidth)
{
    return textX(depth, checkPlace) + kTextTail + textWidth;
}

// Colours.
constexpr const char kBackgroundColor[] = "#22305b";
constexpr const char kBarFillColor[] = "#2e3c69"; // the thumbs' fill
constexpr const char kBarLineColor[] = "#0185ff"; // the thumbs' outline
constexpr const char kTextColor[] = "#ffffff";
constexpr const char kSelectionColor[] = "#0086f9";

} // namespace folvane

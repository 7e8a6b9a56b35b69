#pragma once
// The picker's fixed sizes in pixels: the rows, the view between the bars and
// the number of row widgets that cover it.
namespace folvane {

constexpr int kRowHeight = 22;
constexpr int kRowWidth = 485;   // the view's width and the least width of a row
constexpr int kViewTop = 30;     // below the title bar, in dialog coordinates
constexpr int kViewHeight = 440; // without the horizontal bar
constexpr int kViewHeightWithHBar = 418;
constexpr int kItemCount = 21; // row widgets: one more than fit without a shift

} // namespace folvane

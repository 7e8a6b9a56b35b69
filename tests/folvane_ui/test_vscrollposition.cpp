// The vertical position rules of the row view, without widgets: the offset
// as the state, the thumb derived from it, the drag's mapping of the track onto
// the whole content, and the wheel's steps.
#include <gtest/gtest.h>

#include "folvane_ui/vscrollposition.h"
#include "folvane_ui/wheelsteps.h"

namespace {

// view is the height in pixels, noShift the rows that fit whole, and visible one more for the row
// cut at both edges while scrolled: 440 / 22 = 20 and 21.
struct Layout
{
    std::int64_t rows;
    int view, noShift, visible;
};

// Without and with the horizontal bar.
constexpr Layout kPlain{0, 440, 20, 21};
// The bar takes one row of 22 pixels: 440 - 22 = 418, which leaves 19 whole rows.
constexpr Layout kWithBar{0, 418, 19, 20};

CVScrollPosition positionFor(std::int64_t rows, const Layout& layout = kPlain)
{
    CVScrollPosition position;
    position.setLayout(rows, layout.view, layout.noShift, layout.visible);
    return position;
}

// The thumb is view x noShift / rows rounded down, but at least 22; travel is the view less the
// thumb. The largest offset is (rows - noShift) x 22, so 1000 rows give 980 x 22 = 21560, while
// their thumb of 8 is raised to 22 and travel becomes 418.
TEST(VScrollPositionTest, ThumbAndTravelFollowTheRows)
{
    struct Case
    {
        std::int64_t rows;
        Layout layout;
        int thumb, travel;
        std::int64_t maxOffset;
    };
    const Case cases[] = {
        {20, kPlain, 440, 0, 0},                      // fits: no travel
        {21, kPlain, 419, 21, 22},                    // 440 x 20 / 21
        {22, kPlain, 400, 40, 44},                    //
        {1000, kPlain, 22, 418, 21560},               // at least one row high
        {20, kWithBar, 397, 21, 22},                  // 418 x 19 / 20
        {10000000, kPlain, 22, 418, 219999560},       //
        {200000000, kWithBar, 22, 396, 4399999582LL}, // past 2^31 pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const CVScrollPosition position = positionFor(c.rows, c.layout);
        EXPECT_EQ(position.overflows(), c.travel > 0);
        EXPECT_EQ(position.thumbHeight(), c.thumb);
        EXPECT_EQ(position.travel(), c.travel);
        EXPECT_EQ(position.maxOffset(), c.maxOffset);
        EXPECT_EQ(position.contentHeight(), c.rows * 22);
    }
}

TEST(VScrollPositionTest, OffsetGivesFirstRowShiftAndWidgets)
{
    CVScrollPosition position = positionFor(1000);
    // 7114 = 323 x 22 + 8, so row 323 is first with 8 pixels cut off, and the extra row widget is
    // needed to fill the bottom.
    position.setOffset(7114);
    EXPECT_EQ(position.firstRow(), 323);
    EXPECT_EQ(position.rowShift(), 8);
    EXPECT_EQ(position.itemsInUse(), 21);
    // The track starts at 30 and the division rounds down: 7114 x 418 / 21560 = 137.9 puts the
    // thumb at 167.
    EXPECT_EQ(position.thumbTop(), 30 + 7114 * 418 / 21560);
    // 490 whole rows are half of the 980 that can be scrolled: no shift, 20 widgets, and the thumb
    // 209 of 418 pixels down, which is 50 percent.
    position.setOffset(22 * 490);
    EXPECT_EQ(position.rowShift(), 0);
    EXPECT_EQ(position.itemsInUse(), 20);
    EXPECT_EQ(position.percent(), (position.thumbTop() - 30) * 100 / 418);
    // Offsets outside the content are clamped.
    position.setOffset(-5);
    EXPECT_EQ(position.offset(), 0);
    position.setOffset(1 << 30);
    EXPECT_EQ(position.offset(), 21560);
    EXPECT_EQ(position.thumbTop(), 448);
    EXPECT_EQ(position.percent(), 100);
}

// scrollRows tells whether the whole step fitted, not whether the offset moved. With 100 rows the
// end is 80 x 22 = 1760; three rows from row 79 move by one, stop there and return false.
TEST(VScrollPositionTest, RowStepsStopAtBothEnds)
{
    CVScrollPosition position = positionFor(100);
    EXPECT_TRUE(position.scrollRows(3));
    EXPECT_EQ(position.offset(), 66);
    EXPECT_TRUE(position.scrollRows(-3));
    // The step before landed exactly on 0 and counts as complete; this one has no room left.
    EXPECT_FALSE(position.scrollRows(-3));
    EXPECT_EQ(position.offset(), 0);
    position.setOffset(22 * 79);
    EXPECT_FALSE(position.scrollRows(3)); // one row left
    EXPECT_EQ(position.offset(), 22 * 80);
    EXPECT_EQ(position.firstRow() + 19, 99);
    EXPECT_FALSE(position.scrollRows(1));
    EXPECT_EQ(position.offset(), 22 * 80);
}

// thumbTop rounds down, so the drag has to round up for a top to read back as itself. With 21
// rows, travel is 21 and the largest offset 22: top 31 maps to 22 / 21 = 1.05. Offset 1 would read
// back as 30, while 2 gives 2 x 21 / 22 = 1 and reads back as 31.
TEST(VScrollPositionTest, DragMapsTheTrackOntoTheWholeContent)
{
    // 21 rows is the shortest list that overflows in both layouts, and the tightest case: 22
    // pixels of offset spread over 21 of travel.
    for (std::int64_t rows : {21LL, 22LL, 57LL, 1000LL, 5000LL, 100000LL, 1000000LL, 10000000LL}) {
        for (const Layout& layout : {kPlain, kWithBar}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, view " << layout.view);
            CVScrollPosition position = positionFor(rows, layout);
            const int travel = position.travel();
            // Stops here on zero travel, since the checks below divide by it.
            ASSERT_GT(travel, 0);
            position.dragThumbTo(30);
            EXPECT_EQ(position.offset(), 0);
            position.dragThumbTo(-1000);
            EXPECT_EQ(position.offset(), 0);
            EXPECT_EQ(position.thumbTop(), 30);
            // The bottom of the track: the last row at the bottom of the view.
            position.dragThumbTo(30 + travel);
            EXPECT_EQ(position.offset(), position.maxOffset());
            EXPECT_EQ(position.firstRow() + layout.noShift - 1, rows - 1);
            EXPECT_EQ(position.rowShift(), 0);
            EXPECT_EQ(position.percent(), 100);
            position.dragThumbTo(5000);
            EXPECT_EQ(position.offset(), position.maxOffset());
            EXPECT_EQ(position.thumbTop(), 30 + travel);
            // The middle of the track: the middle of the content.
            position.dragThumbTo(30 + travel / 2);
            const std::int64_t half = position.maxOffset() * (travel / 2) / travel;
            EXPECT_GE(position.offset(), half);
            // The slack of one track pixel's worth of content plus one covers the rounding.
            EXPECT_LE(position.offset(), half + position.maxOffset() / travel + 1);
            // Every top on the track reads back as itself, and offsets grow with it.
            std::int64_t previous = -1;
            for (int top = 30; top <= 30 + travel; ++top) {
                position.dragThumbTo(top);
                ASSERT_EQ(position.thumbTop(), top);
                // Starting from -1 lets offset 0 pass at the top. A failed ASSERT ends the whole
                // test, so a broken mapping does not report every later pixel.
                ASSERT_GT(position.offset(), previous);
                previous = position.offset();
            }
        }
    }
}

TEST(VScrollPositionTest, ChangedRowsKeepTheOffsetClampedToTheNewEnd)
{
    CVScrollPosition position = positionFor(1000);
    position.setOffset(22 * 500 + 5);
    position.setLayout(3000, 440, 20, 21); // rows added
    EXPECT_EQ(position.offset(), 22 * 500 + 5);
    // One whole row fewer fits, so the end moves down by 22 and the old offset is still in range.
    position.setLayout(3000, 418, 19, 20); // the horizontal bar appears
    EXPECT_EQ(position.offset(), 22 * 500 + 5);
    // The end is now (100 - 20) x 22 = 1760, below the old 11005.
    position.setLayout(100, 440, 20, 21); // below the new end
    EXPECT_EQ(position.offset(), 22 * 80);
    EXPECT_EQ(position.thumbTop(), 30 + position.travel());
    position.setLayout(20, 440, 20, 21); // a short list starts at the top
    EXPECT_EQ(position.offset(), 0);
    EXPECT_EQ(position.thumbTop(), 30);
    // With no rows there is no travel either, so percent must give 0 without dividing by it.
    position.setLayout(0, 440, 20, 21);
    EXPECT_EQ(position.offset(), 0);
    EXPECT_EQ(position.percent(), 0);
}

TEST(VScrollPositionTest, TenMillionRowsReachEveryRow)
{
    constexpr std::int64_t kRows = 10000000;
    CVScrollPosition position = positionFor(kRows);
    position.setOffset(position.maxOffset());
    EXPECT_EQ(position.firstRow(), kRows - 20);
    EXPECT_EQ(position.thumbTop(), 448);
    EXPECT_EQ(position.percent(), 100);
    // Row by row from the end, each step visible as exactly one row.
    for (int i = 1; i <= 5; ++i) {
        // One thumb pixel stands for about 526,000 content pixels here, or some 23,900 rows. A
        // single row step survives only because the offset, not the thumb, is the state.
        EXPECT_TRUE(position.scrollRows(-1));
        EXPECT_EQ(position.firstRow(), kRows - 20 - i);
    }
    // Far past 2^31 / 418: the thumb's product stays exact.
    position.setOffset(std::int64_t{22} * 9000000);
    EXPECT_EQ(position.thumbTop(), 30 + 376); // 9,000,000 x 22 x 418 / 219,999,560 = 376.2
    EXPECT_EQ(position.percent(), (position.thumbTop() - 30) * 100 / 418);
}

// Each delta is multiplied by the line setting and added to a remainder; every full 120 is one
// row. Deltas of 15 at 3 lines add 45 each: 45, 90, then 135 gives a row and leaves 15.
TEST(WheelStepsTest, NotchesAndPartialDeltas)
{
    struct Case
    {
        const char* name;
        std::vector<int> deltas;
        int lines;
        std::vector<int> steps;
    };
    // In the turning-back case 30 leaves 90. The opposite -30 discards it and starts at -90, and
    // -10 completes -120 for one row up; a kept remainder would have cancelled to 0 and given
    // none. At 7 lines, 60 x 7 = 420 gives 3 and leaves 60, so the next gives 480 / 120 = 4.
    const std::vector<Case> cases = {
        {"one notch each way", {120, -120}, 3, {3, -3}},
        {"two notches at once", {-240}, 3, {-6}},
        {"other line settings", {120, 120}, 5, {5, 5}},
        {"a third of a notch is a row", {40, 39, 1}, 3, {1, 0, 1}},
        {"small deltas add up", {15, 15, 15, 15, 15, 15, 15, 15}, 3, {0, 0, 1, 0, 0, 1, 0, 1}},
        {"a remainder carries on", {50, 50, 20}, 3, {1, 1, 1}},
        {"turning back drops the remainder", {30, -30, -10}, 3, {0, 0, -1}},
        {"lines that do not divide 120", {60, 60}, 7, {3, 4}},
        {"no lines, no steps", {120, 120}, 0, {0, 0}},
        {"zero delta", {0}, 3, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no remainder leaks from one into the next.
        CWheelSteps wheel;
        std::vector<int> steps;
        for (int delta : c.deltas) {
            steps.push_back(wheel.take(delta, c.lines));
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(WheelStepsTest, ResetDropsTheRemainder)
{
    CWheelSteps wheel;
    EXPECT_EQ(wheel.take(-39, 3), 0);
    wheel.reset();
    // -39 x 3 = -117 was pending; without the reset this -3 would complete a row. After it, -3 and
    // -117 make the -120 of the last step.
    EXPECT_EQ(wheel.take(-1, 3), 0);
    EXPECT_EQ(wheel.take(-39, 3), -1);
}

} // namespace

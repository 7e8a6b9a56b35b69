// The horizontal scroll bar: thumb size for the widest row, the drag and its
// percentage, and which presses start a drag.
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "folvane_ui/chscrollbarwidget.h"

namespace {

// Builds a synthetic mouse event and delivers it with sendEvent, which runs the widget's handler
// before returning, so each test can check the bar's state right after the call.
void send(QWidget* widget, QEvent::Type type, int x, Qt::MouseButton button = Qt::LeftButton)
{
    // The fixed y of 12 lies within the thumb's rows, 8 to 17, so x alone decides whether a press
    // hits the thumb.
    const QPoint pos(x, 12);
    // Qt's convention: a released button is no longer among the held ones, while a move names no
    // button of its own but still reports those held.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(HScrollbar, FreshBar)
{
    CHScrollbarWidget bar;
    EXPECT_EQ(bar.size(), QSize(485, 22));
    EXPECT_EQ(bar.thumbRect(), QRect(0, 8, 50, 10));
    EXPECT_EQ(bar.getPercent(), 0);
    EXPECT_TRUE(bar.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(bar.hasMouseTracking());
}

TEST(HScrollbar, ThumbWidthFollowsTheWidestRow)
{
    // The thumb is 485 * 485 / content width, cut to whole pixels: 970 gives 242.5, so 242, and
    // 600 gives 392. No minimum applies, so 100000 leaves just 2 pixels.
    const std::pair<int, int> cases[] = {{970, 242}, {600, 392}, {486, 484}, {485, 485}, {100000, 2}};
    for (const auto& c : cases) {
        CHScrollbarWidget bar;
        bar.setContentWidth(c.first);
        EXPECT_EQ(bar.getThumbWidth(), c.second) << c.first;
        EXPECT_EQ(bar.thumbRect(), QRect(0, 8, c.second, 10)) << c.first;
        EXPECT_EQ(bar.getThumbX(), 0);
    }
    CHScrollbarWidget bar;
    bar.setContentWidth(0); // not a width: ignored
    bar.setContentWidth(-3);
    EXPECT_EQ(bar.getThumbWidth(), 50);
}

TEST(HScrollbar, DragToTheRightEnd)
{
    CHScrollbarWidget bar;
    bar.setContentWidth(970);
    QSignalSpy moved(&bar, &CHScrollbarWidget::sig_barMove);
    send(&bar, QEvent::MouseButtonPress, 100); // 100 inside the 242-pixel thumb
    send(&bar, QEvent::MouseMove, 150);
    EXPECT_EQ(bar.thumbRect().x(), 50);
    EXPECT_EQ(bar.getPercent(), 50 * 100 / 242);
    EXPECT_EQ(moved.count(), 0); // odd moves neither emit nor repaint
    send(&bar, QEvent::MouseMove, 470);
    EXPECT_EQ(bar.thumbRect().x(), 242); // 484 - 242
    EXPECT_EQ(bar.getPercent(), 100);
    EXPECT_EQ(moved.count(), 1);
    send(&bar, QEvent::MouseMove, -40);
    EXPECT_EQ(bar.thumbRect().x(), 0);
    EXPECT_EQ(bar.getPercent(), 0);
    // The offset counts from the press at 100, not from the previous move, so the overshoot to -40
    // leaves no trace: the thumb goes to 200 - 100 = 100 and the percentage to 41.
    send(&bar, QEvent::MouseMove, 200);
    EXPECT_EQ(moved.count(), 2);
    send(&bar, QEvent::MouseButtonRelease, 200);
    // After the release the percentage stays until the bar is reset.
    const int percent = bar.getPercent();
    EXPECT_EQ(percent, 100 * 100 / 242);
    // This move still reports the left button as held, so the bar has to remember that the drag
    // ended.
    send(&bar, QEvent::MouseMove, 300);
    EXPECT_EQ(bar.getPercent(), percent);
    // Setting the same width again is enough to reset the bar.
    bar.setContentWidth(970);
    EXPECT_EQ(bar.getPercent(), 0);
    EXPECT_EQ(bar.thumbRect().x(), 0);
}

TEST(HScrollbar, PastTheEndStopsAtTheTravel)
{
    CHScrollbarWidget bar;
    // The travel is 484 - 392 = 92.
    bar.setContentWidth(600); // thumb 392, travel 92
    send(&bar, QEvent::MouseButtonPress, 10);
    send(&bar, QEvent::MouseMove, 10 + 92 + 10);
    EXPECT_EQ(bar.thumbRect().x(), 92);
    EXPECT_EQ(bar.getPercent(), 100);
}

TEST(HScrollbar, OnlyALeftPressOnTheThumbStartsADrag)
{
    // 300 lies right of the 242-pixel thumb; 20 lies on it, but with the wrong button.
    for (const auto& press : {std::make_pair(300, Qt::LeftButton), std::make_pair(20, Qt::RightButton)}) {
        CHScrollbarWidget bar;
        bar.setContentWidth(970);
        QSignalSpy moved(&bar, &CHScrollbarWidget::sig_barMove);
        send(&bar, QEvent::MouseButtonPress, press.first, press.second);
        // Four moves, because a drag emits on every second one: a single move would leave the
        // signal count at 0 even if a drag had started.
        for (int x : {100, 200, 300, 400}) {
            send(&bar, QEvent::MouseMove, x);
        }
        EXPECT_EQ(bar.thumbRect().x(), 0);
        EXPECT_EQ(bar.getPercent(), 0);
        EXPECT_EQ(moved.count(), 0);
    }
}

TEST(HScrollbar, ThreeMovesEmitOnce)
{
    CHScrollbarWidget bar;
    bar.setContentWidth(700);
    QSignalSpy moved(&bar, &CHScrollbarWidget::sig_barMove);
    // 5 is on the thumb, so a drag does start and the single signal comes from the second move.
    send(&bar, QEvent::MouseButtonPress, 5);
    send(&bar, QEvent::MouseMove, 10);
    send(&bar, QEvent::MouseMove, 20);
    send(&bar, QEvent::MouseMove, 30);
    EXPECT_EQ(moved.count(), 1);
}

TEST(HScrollbar, SetPercentPlacesTheThumbAndReports)
{
    CHScrollbarWidget bar;
    bar.setContentWidth(970);
    QSignalSpy moved(&bar, &CHScrollbarWidget::sig_barMove);
    bar.setPercent(50);
    EXPECT_EQ(bar.getPercent(), 50);
    EXPECT_EQ(bar.thumbRect(), QRect(121, 8, 242, 10)); // half of the 242 pixels of travel
    EXPECT_EQ(moved.count(), 1);
    bar.setPercent(140);
    EXPECT_EQ(bar.getPercent(), 100);
    EXPECT_EQ(bar.thumbRect().x(), 242);
    bar.setPercent(-1);
    EXPECT_EQ(bar.getPercent(), 0);
    EXPECT_EQ(bar.thumbRect().x(), 0);
    // A thumb as wide as the track has nowhere to go.
    bar.setContentWidth(486);
    // Content of 486 makes the thumb 484 wide, so the travel is 484 - 484 = 0 and the request for
    // 60 ends as 0.
    bar.setPercent(60);
    EXPECT_EQ(bar.getPercent(), 0);
    EXPECT_EQ(bar.thumbRect().x(), 0);
}

TEST(HScrollbar, PercentAfterScrollMovesAtLeastOneStep)
{
    struct Case
    {
        // The overhang is the pixel distance that makes up 100 percent; negative pixels scroll
        // back towards 0.
        int percent, overhang, pixels, expected;
    };
    // For example, 95 plus 66 * 100 / 484 = 13.6 would be 108.6, which is held at 100.
    const Case cases[] = {
        {0, 484, 66, 14},    // 66 of 484 pixels is 13.6%: rounded on
        {14, 484, -66, 0},   // back: rounded down
        {50, 10000, 1, 51},  // a pixel still moves one percent
        {50, 10000, -1, 49}, //
        {95, 484, 66, 100},  // stops at the right end
        {3, 484, -66, 0},    // and at the left end
        {0, 484, -66, 0},    //
        {0, 0, 66, 0},       // nothing overhangs
        {100, 1, -22, 0},    //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CHScrollbarWidget::percentAfterScroll(c.percent, c.overhang, c.pixels), c.expected)
            << c.percent << " " << c.overhang << " " << c.pixels;
    }
}

} // namespace

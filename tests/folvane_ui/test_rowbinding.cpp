// Row binding and scrolling of the picker dialog: which rows the 21 row
// widgets show for a scroll position, and how the thumb, the wheel and the
// horizontal bar move it.
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "pickerfixture.h"
#include "support/folvanewidgetprobe.h"

namespace {

void sendWheel(QWidget* widget, int deltaY, int deltaX = 0)
{
    QWheelEvent event(QPointF(250, 200), QPointF(250, 200), QPoint(), QPoint(deltaX, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Sets the wheel's lines per notch for one test and puts the old value back.
class WheelLines
{
public:
    explicit WheelLines(int lines) : m_nOld(QApplication::wheelScrollLines())
    {
        QApplication::setWheelScrollLines(lines);
    }
    ~WheelLines() { QApplication::setWheelScrollLines(m_nOld); }

private:
    int m_nOld;
};

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseMove          ? Qt::MouseButtons(Qt::LeftButton)
                                  : type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                     : Qt::MouseButtons();
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button,
                      held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class RowBindingTest : public ::testing::Test
{
protected:
    RowBindingTest() : dialog(1, 2), probe(dialog) {}

    // The rows that the shown widgets display, in widget order, and their y.
    std::vector<std::pair<int, int>> shownRows() const
    {
        std::vector<std::pair<int, int>> rows;
        for (CFolvaneItem* item : probe.items()) {
            if (!item->isHidden()) {
                rows.emplace_back(item->row(), item->y());
            }
        }
        return rows;
    }

    CFolvaneWidget dialog;
    CFolvaneWidgetProbe probe;
};

TEST_F(RowBindingTest, ShortListsShowEveryRowWithoutThumb)
{
    for (int count : {0, 1, 20}) {
        SCOPED_TRACE(count);
        probe.setRows(count);
        EXPECT_FALSE(probe.vScrollVisible());
        EXPECT_EQ(probe.contentHeight(), count * 22);
        const auto rows = shownRows();
        ASSERT_EQ(static_cast<int>(rows.size()), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(rows[i].first, i);
            EXPECT_EQ(rows[i].second, 22 * i);
            EXPECT_EQ(probe.items()[i]->text(), QStringLiteral("row %1").arg(i));
        }
    }
}

TEST_F(RowBindingTest, TwentyOneRowsScrollByOneRow)
{
    probe.setRows(21);
    EXPECT_TRUE(probe.vScrollVisible());
    EXPECT_EQ(probe.thumbHeight(), 419); // max(440 x 20 / 21, 22)
    EXPECT_EQ(probe.thumbRect(), QRect(488, 30, 10, 419));
    // Top of the list: 20 whole rows.
    EXPECT_EQ(probe.firstRow(), 0);
    EXPECT_EQ(probe.itemsInUse(), 20);
    EXPECT_EQ(shownRows().size(), 20u);

    // Dragged to the bottom: the thumb stops at the track's end, 440 - 419 + 30, percent 100.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 100));
    for (int y = 100; y <= 400; y += 50) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, y));
    }
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 400));
    EXPECT_EQ(probe.thumbTop(), 51);
    EXPECT_EQ(probe.percent(), 100);
    probe.updateItems();
    EXPECT_EQ(probe.scrollOffset(), 22);
    EXPECT_EQ(probe.firstRow(), 1);
    EXPECT_EQ(probe.rowShift(), 0);
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front(), std::make_pair(1, 0));
    EXPECT_EQ(rows.back(), std::make_pair(20, 19 * 22));
}

TEST_F(RowBindingTest, TwentyTwoRowsWithPartlyHiddenFirstRow)
{
    probe.setRows(22);
    EXPECT_EQ(probe.thumbHeight(), 400); // 440 x 20 / 22
    probe.setOffset(22);
    EXPECT_EQ(probe.firstRow(), 1);
    EXPECT_EQ(probe.percent(), 50); // half of 484 - 440
    probe.setOffset(11);
    EXPECT_EQ(probe.rowShift(), 11);
    EXPECT_EQ(probe.itemsInUse(), 21);
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front(), std::make_pair(0, -11));
    EXPECT_EQ(rows.back(), std::make_pair(20, 20 * 22 - 11));
}

TEST_F(RowBindingTest, LongListsBindTheSliceOfTheOffset)
{
    struct Case
    {
        int rows, offset, firstRow, shift, bound, thumbTop;
    };
    const Case cases[] = {
        {1000, 10780, 490, 0, 20, 30 + 10780 * 418 / 21560}, // half way
        {1000, 7114, 323, 8, 21, 30 + 7114 * 418 / 21560},   // the first widget at y -8
        {1000, 21560, 980, 0, 20, 448},                      // last row at the bottom, thumb at the end
        {10000, 0, 0, 0, 0 + 20, 30},                        //
        {10000, 72454, 3293, 8, 21, 30 + 72454 * 418 / 219560},
        {10000, 219560, 9980, 0, 20, 448} //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows at offset " << c.offset);
        probe.setRows(c.rows);
        EXPECT_EQ(probe.thumbHeight(), 22);
        probe.setOffset(c.offset);
        EXPECT_EQ(probe.scrollOffset(), c.offset);
        EXPECT_EQ(probe.firstRow(), c.firstRow);
        EXPECT_EQ(probe.rowShift(), c.shift);
        EXPECT_EQ(probe.thumbTop(), c.thumbTop);
        EXPECT_EQ(probe.percent(), (c.thumbTop - 30) * 100 / 418);
        const auto rows = shownRows();
        ASSERT_EQ(static_cast<int>(rows.size()), c.bound);
        EXPECT_EQ(rows.front(), std::make_pair(c.firstRow, -c.shift));
        EXPECT_EQ(rows.back().first, c.firstRow + c.bound - 1);
        EXPECT_LT(rows.back().first, c.rows);
    }
}

TEST_F(RowBindingTest, WheelNotchMovesTheLinesOfTheSetting)
{
    for (int lines : {3, 1, 7}) {
        SCOPED_TRACE(lines);
        WheelLines setting(lines);
        probe.setRows(1000);
        probe.setOffset(0);
        sendWheel(&dialog, -120); // towards the user
        EXPECT_EQ(probe.scrollOffset(), 22 * lines);
        EXPECT_EQ(probe.firstRow(), lines);
        EXPECT_EQ(shownRows().front(), std::make_pair(lines, 0));
        sendWheel(&dialog, -240); // two notches at once
        EXPECT_EQ(probe.firstRow(), 3 * lines);
        sendWheel(&dialog, 120);
        EXPECT_EQ(probe.firstRow(), 2 * lines);
        EXPECT_EQ(probe.thumbTop(), 30 + 22 * 2 * lines * 418 / 21560);
    }
}

TEST_F(RowBindingTest, WheelStopsAtBothEnds)
{
    WheelLines setting(3);
    probe.setRows(1000);
    probe.setOffset(22);
    sendWheel(&dialog, 120); // one row above the top: stops at the top
    EXPECT_EQ(probe.scrollOffset(), 0);
    sendWheel(&dialog, 120);
    EXPECT_EQ(probe.scrollOffset(), 0);
    EXPECT_EQ(probe.thumbTop(), 30);

    probe.setOffset(21560 - 22);
    sendWheel(&dialog, -120);
    EXPECT_EQ(probe.scrollOffset(), 21560);
    EXPECT_EQ(probe.thumbTop(), 448);
    EXPECT_EQ(probe.percent(), 100);
    EXPECT_EQ(shownRows().back(), std::make_pair(999, 19 * 22));
    // Pushing on at the end keeps nothing back: the first step up moves at once.
    sendWheel(&dialog, -100);
    sendWheel(&dialog, 40);
    EXPECT_EQ(probe.scrollOffset(), 21560 - 22);
}

TEST_F(RowBindingTest, WheelNotchesStepRowByRowToTheLastRow)
{
    WheelLines setting(3);
    probe.setRows(100);
    int notches = 0;
    std::int64_t last = probe.scrollOffset();
    while (probe.scrollOffset() < probe.maxOffset()) {
        sendWheel(&dialog, -120);
        ++notches;
        const std::int64_t step = probe.scrollOffset() - last;
        EXPECT_GT(step, 0);
        EXPECT_LE(step, 3 * 22);
        EXPECT_EQ(probe.scrollOffset() % 22, 0);
        last = probe.scrollOffset();
        ASSERT_LT(notches, 100);
    }
    EXPECT_EQ(notches, 27); // 80 rows, 3 a notch
    EXPECT_EQ(shownRows().back(), std::make_pair(99, 19 * 22));
}

TEST_F(RowBindingTest, SmallDeltasAddUpToRows)
{
    WheelLines setting(3);
    probe.setRows(1000);
    // 40 is a third of a notch: one row.
    sendWheel(&dialog, -39);
    EXPECT_EQ(probe.scrollOffset(), 0);
    sendWheel(&dialog, -1);
    EXPECT_EQ(probe.scrollOffset(), 22);
    for (int i = 0; i < 12; ++i) {
        sendWheel(&dialog, -10);
    }
    EXPECT_EQ(probe.scrollOffset(), 22 * 4);
    // What was left over going down is dropped when the wheel turns back.
    sendWheel(&dialog, -30);
    sendWheel(&dialog, 30);
    EXPECT_EQ(probe.scrollOffset(), 22 * 4);
    sendWheel(&dialog, 10);
    EXPECT_EQ(probe.scrollOffset(), 22 * 3);
}

TEST_F(RowBindingTest, SidewaysDeltaMovesOnlyTheHorizontalBar)
{
    WheelLines setting(3);
    // No horizontal bar: a sideways swipe changes nothing, in either direction.
    probe.setRows(1000);
    probe.setOffset(22 * 40);
    for (int dx : {120, -120, 1000}) {
        sendWheel(&dialog, 0, dx);
        EXPECT_EQ(probe.scrollOffset(), 22 * 40);
        EXPECT_EQ(probe.hOffset(), 0);
    }
    // With the bar: a notch moves the rows by 3 rows' worth of pixels or a little more, never up or down.
    probe.setRows(1000, {{5, 970}}, false);
    ASSERT_TRUE(probe.hScrollVisible());
    const std::int64_t offset = probe.scrollOffset();
    sendWheel(&dialog, 0, -120); // to the right
    const int overhang = 970 - 485 - 1;
    EXPECT_EQ(probe.hScrollbar()->getPercent(), (66 * 100 + overhang - 1) / overhang);
    EXPECT_GE(probe.hOffset(), 66);
    EXPECT_EQ(probe.items()[0]->x(), -probe.hOffset());
    EXPECT_EQ(probe.scrollOffset(), offset);
    // A mostly sideways swipe with a little vertical drift stays sideways.
    sendWheel(&dialog, 10, -120);
    EXPECT_EQ(probe.scrollOffset(), offset);
    EXPECT_GE(probe.hOffset(), 132);
    for (int i = 0; i < 20; ++i) {
        sendWheel(&dialog, 0, -120);
    }
    EXPECT_EQ(probe.hScrollbar()->getPercent(), 100);
    EXPECT_EQ(probe.hOffset(), overhang);
    EXPECT_EQ(probe.hScrollbar()->thumbRect().x(), 484 - 242);
    sendWheel(&dialog, 0, 120); // back to the left
    EXPECT_LT(probe.hOffset(), overhang);
    EXPECT_EQ(probe.scrollOffset(), offset);
}

TEST_F(RowBindingTest, TenMillionRows)
{
    constexpr int kRows = 10000000;
    probe.setSyntheticRows(kRows);
    EXPECT_EQ(probe.thumbHeight(), 22);
    EXPECT_EQ(probe.scrollOffset(), 0);
    // Dragged to the end: the last row at the bottom of the view.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 31));
    for (int i = 0; i < 3; ++i) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 460));
    }
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 460));
    EXPECT_EQ(probe.scrollOffset(), std::int64_t{22} * (kRows - 20));
    EXPECT_EQ(probe.firstRow(), kRows - 20);
    EXPECT_EQ(probe.thumbTop(), 448);
    auto rows = shownRows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back(), std::make_pair(kRows - 1, 19 * 22));
    EXPECT_EQ(probe.items()[19]->text(), QStringLiteral("the last row"));
    // Row by row back from the end, and from the middle of the track.
    WheelLines setting(3);
    sendWheel(&dialog, 120);
    EXPECT_EQ(probe.firstRow(), kRows - 23);
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 447));
    for (int i = 0; i < 3; ++i) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 30 + 209));
    }
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 0));
    EXPECT_EQ(probe.thumbTop(), 30 + 209);
    rows = shownRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front().first, kRows / 2 - 30);
    EXPECT_LE(rows.back().first, kRows / 2 + 30);
    sendWheel(&dialog, -120);
    EXPECT_EQ(shownRows().front().first, rows.front().first + 3);
}

TEST_F(RowBindingTest, WheelAndThumbDoNothingWhileLoading)
{
    probe.setRows(1000);
    probe.setLoading(true);
    sendWheel(&dialog, -120);
    EXPECT_EQ(probe.scrollOffset(), 0);
    EXPECT_EQ(probe.thumbTop(), 30);
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 40));
    for (int i = 0; i < 3; ++i) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 200));
    }
    EXPECT_EQ(probe.thumbTop(), 30);
    EXPECT_EQ(probe.firstRow(), 0);
}

TEST_F(RowBindingTest, DragRebindsOnEveryThirdMove)
{
    probe.setRows(1000);
    // Offset of a thumb top: the track's 418 pixels map onto the 21560 of the content, rounded up.
    auto offsetAt = [](int top) { return ((top - 30) * 21560 + 417) / 418; };
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 40)); // 10 below the top of the thumb
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 140));
    EXPECT_EQ(probe.thumbTop(), 130);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 150));
    EXPECT_EQ(probe.thumbTop(), 140);
    EXPECT_EQ(probe.scrollOffset(), offsetAt(140));
    EXPECT_EQ(probe.percent(), 110 * 100 / 418);
    EXPECT_EQ(probe.firstRow(), 0); // numbers only
    EXPECT_EQ(probe.items()[0]->row(), 0);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 160));
    EXPECT_EQ(probe.thumbTop(), 150);
    EXPECT_EQ(probe.scrollOffset(), offsetAt(150));
    EXPECT_EQ(probe.firstRow(), offsetAt(150) / 22);
    EXPECT_EQ(probe.items()[0]->row(), offsetAt(150) / 22);

    // Above the track the thumb stays at the top; a press outside the thumb starts nothing.
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 0));
    EXPECT_EQ(probe.thumbTop(), 30);
    EXPECT_EQ(probe.scrollOffset(), 0);
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 0));
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 300));
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 400));
    EXPECT_EQ(probe.thumbTop(), 30);
}

// A drag whose last moves only moved the numbers: the release binds the rows
// to the thumb's exact position, so the first row shown is the position's and
// the next click lands on the row drawn under it.
TEST_F(RowBindingTest, ReleaseBindsTheRowsToTheThumbsPosition)
{
    struct Case
    {
        int rows;
        bool wide; // a row wider than the view: the horizontal bar takes a row of the view
        int moves; // none of them a third one
    };
    const Case cases[] = {{25, false, 1},   {100, false, 2},   {1000, true, 1},
                          {5000, false, 2}, {100000, true, 1}, {100000, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << (c.wide ? " wide" : "") << ", " << c.moves << " moves");
        probe.setRows(c.rows, c.wide ? std::vector<std::pair<int, int>>{{0, 700}}
                                     : std::vector<std::pair<int, int>>{});
        const int top = probe.thumbTop();
        const int lowest = probe.viewHeight() - probe.thumbHeight() + 30;
        sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, top));
        for (int i = 1; i <= c.moves; ++i) {
            // Part of the way down, to a top that cuts a row.
            sendMouse(&dialog, QEvent::MouseMove, QPoint(490, top + (lowest - top) * i / 3 + 1));
        }
        const std::int64_t offset = probe.scrollOffset();
        ASSERT_GT(offset, 0);
        EXPECT_EQ(shownRows().front().first, 0); // not bound yet
        sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 0));
        EXPECT_EQ(probe.scrollOffset(), offset); // the release moves nothing
        const auto rows = shownRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().first, offset / 22);
        EXPECT_EQ(rows.front().second, -static_cast<int>(offset % 22));
        EXPECT_EQ(probe.firstRow(), offset / 22);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].first, rows.front().first + static_cast<int>(i));
        }
        probe.setOffset(0);
    }
}

TEST_F(RowBindingTest, DragReachesTheFirstAndTheLastRowAtAnySize)
{
    for (int count : {21, 22, 100, 5000, 100000}) {
        SCOPED_TRACE(count);
        probe.setRows(count);
        const int top = probe.thumbTop();
        const int lowest = 440 - probe.thumbHeight() + 30;
        // Pressed at the thumb's top; three moves rebind.
        sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, top));
        for (int i = 0; i < 3; ++i) {
            sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 2000));
        }
        EXPECT_EQ(probe.thumbTop(), lowest);
        EXPECT_EQ(probe.percent(), 100);
        EXPECT_EQ(probe.scrollOffset(), 22 * (count - 20));
        const auto atEnd = shownRows();
        ASSERT_EQ(atEnd.size(), 20u);
        EXPECT_EQ(atEnd.back(), std::make_pair(count - 1, 19 * 22));
        for (int i = 0; i < 3; ++i) {
            sendMouse(&dialog, QEvent::MouseMove, QPoint(490, -2000));
        }
        sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 0));
        EXPECT_EQ(probe.thumbTop(), 30);
        EXPECT_EQ(shownRows().front(), std::make_pair(0, 0));
    }
}

TEST_F(RowBindingTest, FewerRowsKeepTheViewClampedToTheNewEnd)
{
    probe.setRows(1000);
    probe.setOffset(22 * 50 + 7);
    // More rows below: the view stays where it was.
    probe.setRows(2000, {}, false);
    EXPECT_EQ(probe.scrollOffset(), 22 * 50 + 7);
    EXPECT_EQ(probe.firstRow(), 50);
    probe.truncateRows(1000);
    probe.setOffset(21560); // the end
    probe.truncateRows(100);
    // T = max(440 x 20 / 100, 22) = 88; the view ends with the last row at the bottom.
    EXPECT_EQ(probe.thumbHeight(), 88);
    EXPECT_EQ(probe.thumbTop(), 440 - 88 + 30);
    EXPECT_EQ(probe.percent(), 100);
    EXPECT_EQ(probe.scrollOffset(), 22 * 80);
    EXPECT_EQ(probe.firstRow(), 80);
    EXPECT_EQ(shownRows().back(), std::make_pair(99, 19 * 22));
    // A view above the new end does not move.
    probe.setOffset(22 * 10 + 3);
    probe.truncateRows(60);
    EXPECT_EQ(probe.scrollOffset(), 22 * 10 + 3);
    EXPECT_EQ(probe.firstRow(), 10);
    // Down to a short list: no thumb, the first rows from the top.
    probe.truncateRows(5);
    EXPECT_FALSE(probe.vScrollVisible());
    EXPECT_EQ(shownRows().size(), 5u);
    EXPECT_EQ(probe.firstRow(), 0);
    EXPECT_EQ(probe.scrollOffset(), 0);
}

TEST_F(RowBindingTest, WideRowShowsTheHorizontalBar)
{
    // 20 rows fit without the bar, but not with it.
    probe.setRows(20, {{3, 970}});
    EXPECT_TRUE(probe.hScrollVisible());
    EXPECT_FALSE(probe.hScrollbar()->isHidden());
    EXPECT_EQ(probe.viewHeight(), 418);
    EXPECT_EQ(probe.rowsVisible(), 20);
    EXPECT_EQ(probe.rowsNoShift(), 19);
    EXPECT_TRUE(probe.vScrollVisible());
    EXPECT_EQ(probe.hScrollbar()->getThumbWidth(), 242);
    EXPECT_EQ(probe.items()[0]->width(), 970);
    EXPECT_EQ(shownRows().size(), 19u);

    // Dragged fully right, the rows end one pixel beyond the view.
    CHScrollbarWidget* bar = probe.hScrollbar();
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(5, 12));
    sendMouse(bar, QEvent::MouseMove, QPoint(400, 12));
    sendMouse(bar, QEvent::MouseMove, QPoint(480, 12));
    sendMouse(bar, QEvent::MouseButtonRelease, QPoint(480, 12));
    EXPECT_EQ(bar->getPercent(), 100);
    EXPECT_EQ(probe.hOffset(), 484);
    for (CFolvaneItem* item : probe.items()) {
        EXPECT_EQ(item->x(), -484);
    }

    // Back to narrow rows: bar hidden, offset 0, widgets keep their width.
    probe.setRows(20);
    EXPECT_FALSE(probe.hScrollVisible());
    EXPECT_TRUE(probe.hScrollbar()->isHidden());
    EXPECT_EQ(probe.hOffset(), 0);
    EXPECT_EQ(probe.viewHeight(), 440);
    EXPECT_FALSE(probe.vScrollVisible());
    EXPECT_EQ(probe.items()[0]->x(), 0);
    EXPECT_EQ(probe.items()[0]->width(), 970);
}

// The rightmost column of an image in which anything differs from the background; -1 for none.
int rightmostInk(const QImage& image, const QColor& background)
{
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (QColor(image.pixel(x, y)) != background) {
                return x;
            }
        }
    }
    return -1;
}

// A name of 254 characters: with the bar dragged to its right end, the whole
// name is inside the view, in single and in multiple selection.
TEST(RowBindingWide, TheBarsEndShowsTheEndOfTheLongestName)
{
    const QString name = QString(254, QLatin1Char('a'));
    ASSERT_EQ(name.size(), 254);
    for (const bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        PickerFixture fixture;
        ASSERT_TRUE(fixture.valid());
        fixture.describeComputer({{name, fixture.data()}});
        std::unique_ptr<CFolvaneWidget> dialog = fixture.makeDialog(1, CHECK_ALL, multi);
        CFolvaneWidgetProbe probe(*dialog);
        ASSERT_TRUE(probe.hScrollVisible());
        CHScrollbarWidget* bar = probe.hScrollbar();
        sendMouse(bar, QEvent::MouseButtonPress, QPoint(bar->thumbRect().center()));
        sendMouse(bar, QEvent::MouseMove, QPoint(400, 12));
        sendMouse(bar, QEvent::MouseMove, QPoint(484, 12));
        sendMouse(bar, QEvent::MouseButtonRelease, QPoint(484, 12));
        ASSERT_EQ(bar->getPercent(), 100);
        CFolvaneItem* row = probe.items()[1];
        ASSERT_EQ(row->text(), name);
        QImage painted(row->size(), QImage::Format_RGB32);
        row->render(&painted);
        const int end = rightmostInk(painted, QColor("#22305b"));
        ASSERT_GT(end, row->textRect().x());
        // The row holds the whole name: it ends where the name drawn without bounds ends.
        QImage unclipped(row->width() + 400, row->height(), QImage::Format_RGB32);
        unclipped.fill(QColor("#22305b"));
        QPainter painter(&unclipped);
        painter.setFont(CFolvaneItem::rowFont());
        painter.setPen(QColor("#ffffff"));
        painter.drawText(
            QRect(row->textRect().x(), row->textRect().y(), unclipped.width(), row->textRect().height()),
            Qt::AlignVCenter | Qt::AlignLeft, name);
        painter.end();
        EXPECT_EQ(end, rightmostInk(unclipped, QColor("#22305b")));
        // The last character's ink, where the view shows it.
        EXPECT_LT(row->x() + end, probe.displayArea()->width());
        EXPECT_GT(row->x() + end, probe.displayArea()->width() - 12);
    }
}

TEST_F(RowBindingTest, BarelyWideRowNeverDividesByZero)
{
    probe.setRows(3, {{0, 486}});
    CHScrollbarWidget* bar = probe.hScrollbar();
    EXPECT_EQ(bar->getThumbWidth(), 484);
    sendMouse(bar, QEvent::MouseButtonPress, QPoint(100, 12));
    sendMouse(bar, QEvent::MouseMove, QPoint(300, 12));
    sendMouse(bar, QEvent::MouseMove, QPoint(400, 12));
    EXPECT_EQ(bar->getPercent(), 0);
    EXPECT_EQ(bar->thumbRect().x(), 0);
    EXPECT_EQ(probe.hOffset(), 0);
}

TEST_F(RowBindingTest, SelectionHighlightsEveryRowOfThePath)
{
    probe.setRows(5);
    probe.row(3)->strPath = probe.row(1)->strPath;
    probe.selectRow(1);
    EXPECT_EQ(probe.singlePath(), probe.row(1)->strPath);
    const std::vector<bool> expected = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(probe.items()[i]->isSelected(), expected[i]) << i;
    }
    // Out of range: nothing changes.
    probe.selectRow(7);
    EXPECT_EQ(probe.singlePath(), probe.row(1)->strPath);
}

TEST_F(RowBindingTest, RowSelectionSignalReachesTheDialog)
{
    probe.setRows(5);
    CFolvaneItem* item = probe.items()[2];
    const QRect text = item->textRect();
    QMouseEvent press(QEvent::MouseButtonPress, text.center(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(item, &press);
    EXPECT_EQ(probe.singlePath(), probe.row(2)->strPath);
    EXPECT_TRUE(item->isSelected());
}

} // namespace

// Row binding and scrolling of the picker dialog: which rows the 21 row
// widgets show for a scroll position, and how the thumb, the wheel and the
// horizontal bar move it.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "folvanewidgetprobe.h"

namespace {

void sendWheel(QWidget* widget, int deltaY)
{
    QWheelEvent event(QPointF(250, 200), QPointF(250, 200), QPoint(), QPoint(0, deltaY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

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
    EXPECT_EQ(probe.thumbRect(), QRect(488, 31, 10, 419));
    // Top of the list: 20 whole rows.
    EXPECT_EQ(probe.firstRow(), 0);
    EXPECT_EQ(probe.itemsInUse(), 20);
    EXPECT_EQ(shownRows().size(), 20u);

    // Dragged to the bottom: the thumb stops at top 50, percent 100.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 100));
    for (int y = 100; y <= 400; y += 50) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, y));
    }
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 400));
    EXPECT_EQ(probe.thumbTop(), 50);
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
    probe.setPercent(50);
    probe.updateItems();
    EXPECT_EQ(probe.scrollOffset(), 22); // (484 - 440) x 50 / 100
    EXPECT_EQ(probe.firstRow(), 1);
    probe.setPercent(25);
    probe.updateItems();
    EXPECT_EQ(probe.scrollOffset(), 11);
    EXPECT_EQ(probe.rowShift(), 11);
    EXPECT_EQ(probe.itemsInUse(), 21);
    const auto rows = shownRows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows.front(), std::make_pair(0, -11));
    EXPECT_EQ(rows.back(), std::make_pair(20, 20 * 22 - 11));
}

TEST_F(RowBindingTest, LongListsBindTheSliceOfThePercentage)
{
    struct Case
    {
        int rows, percent, offset, firstRow, shift, bound;
    };
    const Case cases[] = {
        {1000, 50, 10780, 490, 0, 20},    // (22000 - 440) x 50 / 100
        {1000, 33, 7114, 323, 8, 21},     // the first widget at y -8
        {1000, 100, 21560, 980, 0, 20},   // last row at the bottom
        {10000, 0, 0, 0, 0, 20},          //
        {10000, 33, 72454, 3293, 8, 21},  // (220000 - 440) x 33 / 100
        {10000, 100, 219560, 9980, 0, 20} //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows at " << c.percent << "%");
        probe.setRows(c.rows);
        EXPECT_EQ(probe.thumbHeight(), 22);
        probe.setPercent(c.percent);
        probe.updateItems();
        EXPECT_EQ(probe.scrollOffset(), c.offset);
        EXPECT_EQ(probe.firstRow(), c.firstRow);
        EXPECT_EQ(probe.rowShift(), c.shift);
        const auto rows = shownRows();
        ASSERT_EQ(static_cast<int>(rows.size()), c.bound);
        EXPECT_EQ(rows.front(), std::make_pair(c.firstRow, -c.shift));
        EXPECT_EQ(rows.back().first, c.firstRow + c.bound - 1);
        EXPECT_LT(rows.back().first, c.rows);
    }
}

TEST_F(RowBindingTest, WheelMovesTheThumbTenPixels)
{
    probe.setRows(1000);
    probe.setThumbTop(30);
    sendWheel(&dialog, -120); // towards the user
    EXPECT_EQ(probe.thumbTop(), 40);
    EXPECT_EQ(probe.percent(), 10 * 100 / (440 - 22 - 1));
    EXPECT_EQ(probe.firstRow(), (22000 - 440) * probe.percent() / 100 / 22);

    probe.setThumbTop(35);
    sendWheel(&dialog, 120); // away from the user
    EXPECT_EQ(probe.thumbTop(), 30);
    EXPECT_EQ(probe.percent(), 0);
    EXPECT_EQ(probe.firstRow(), 0);

    // Near the end the thumb stops one pixel above its lowest place.
    probe.setThumbTop(440 - 22 + 25);
    sendWheel(&dialog, -1);
    EXPECT_EQ(probe.thumbTop(), 440 - 22 + 29);
    EXPECT_EQ(probe.percent(), 100);
    EXPECT_EQ(probe.firstRow(), 980);
}

TEST_F(RowBindingTest, WheelAndThumbDoNothingWhileLoading)
{
    probe.setRows(1000);
    probe.setLoading(true);
    sendWheel(&dialog, -120);
    EXPECT_EQ(probe.thumbTop(), 31);
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 40));
    for (int i = 0; i < 3; ++i) {
        sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 200));
    }
    EXPECT_EQ(probe.thumbTop(), 31);
    EXPECT_EQ(probe.firstRow(), 0);
}

TEST_F(RowBindingTest, DragRebindsOnEveryThirdMove)
{
    probe.setRows(1000);
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 41)); // 10 below the top of the thumb
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 141));
    EXPECT_EQ(probe.thumbTop(), 131);
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 151));
    EXPECT_EQ(probe.thumbTop(), 141);
    EXPECT_EQ(probe.percent(), (141 - 30) * 100 / (440 - 22 - 1));
    EXPECT_EQ(probe.firstRow(), 0); // numbers only
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 161));
    EXPECT_EQ(probe.thumbTop(), 151);
    EXPECT_EQ(probe.percent(), 29); // 121 x 100 / 417
    EXPECT_EQ(probe.firstRow(), (22000 - 440) * probe.percent() / 100 / 22);

    // Above the track the thumb stays at the top; a press outside the thumb starts nothing.
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 0));
    EXPECT_EQ(probe.thumbTop(), 30);
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(490, 0));
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(490, 300));
    sendMouse(&dialog, QEvent::MouseMove, QPoint(490, 400));
    EXPECT_EQ(probe.thumbTop(), 30);
}

TEST_F(RowBindingTest, FewerRowsPullTheThumbBackUp)
{
    probe.setRows(1000);
    probe.setThumbTop(440 - 22 + 29);
    probe.truncateRows(100);
    // T = max(440 x 20 / 100, 22) = 88; the lowest top is 440 - 88 + 30.
    EXPECT_EQ(probe.thumbHeight(), 88);
    EXPECT_EQ(probe.thumbTop(), 382);
    EXPECT_EQ(probe.percent(), 100);
    EXPECT_EQ(probe.firstRow(), 80);
    // Down to a short list: no thumb, the first rows from the top.
    probe.truncateRows(5);
    EXPECT_FALSE(probe.vScrollVisible());
    EXPECT_EQ(shownRows().size(), 5u);
    EXPECT_EQ(probe.firstRow(), 0);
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

// CCommonButton: strip slicing, look states, painting, text, icon, tooltip, count-down.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "base_ui/controls/commonbutton.h"

namespace {

// Slice colours; the first column of each slice is a darker marker so an
// off-by-one source rectangle shows.
const std::vector<QColor> kColours = {QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                      QColor(200, 200, 30)};

// Halves each channel, so (200, 30, 30) becomes (100, 15, 15), distinct from all the slice
// colours.
QColor Marker(const QColor& colour)
{
    return QColor(colour.red() / 2, colour.green() / 2, colour.blue() / 2);
}

// Writes the test images into a temporary folder, because the button loads its pictures by path,
// and checks looks by painting the button into an image. The folder goes away with the fixture.
class CommonButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A strip of count slices of sliceWidth x height.
    QString Strip(int count, int sliceWidth, int height)
    {
        QImage image(sliceWidth * count, height, QImage::Format_RGB32);
        for (int k = 0; k < count; ++k) {
            for (int x = 0; x < sliceWidth; ++x) {
                for (int y = 0; y < height; ++y) {
                    const QColor& colour = kColours[k % kColours.size()];
                    // Slice k starts at column k * sliceWidth, so with 30-pixel slices the marker
                    // of slice 1 is at x = 30.
                    image.setPixelColor(k * sliceWidth + x, y, x == 0 ? Marker(colour) : colour);
                }
            }
        }
        // The name holds the count and width but not the height: a strip that differs only in
        // height overwrites the earlier file.
        return Save(image, QString("strip%1x%2.png").arg(count).arg(sliceWidth));
    }

    QString Solid(int width, int height, const QColor& colour, const QString& name)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(colour);
        return Save(image, name);
    }

    QString Save(const QImage& image, const QString& name)
    {
        const QString path = m_dir.path() + "/" + name;
        // PNG is lossless, which the exact colour comparisons in these tests depend on.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // grab() paints the widget without it being shown, so no window is needed.
    static QImage Grab(CCommonButton& button) { return button.grab().toImage(); }

    static void Enter(QWidget& widget)
    {
        // Sent straight to the widget, so the test does not depend on where the real pointer is.
        QEvent event(QEvent::Enter);
        QApplication::sendEvent(&widget, &event);
    }

    static void Leave(QWidget& widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&widget, &event);
    }

    // The painted look is slice k: marker column, then the slice's colour.
    static void ExpectSlice(CCommonButton& button, int k)
    {
        const QImage image = Grab(button);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_FALSE(image.isNull());
        const QColor& colour = kColours[k];
        const int midY = image.height() / 2;
        // A source rectangle one pixel too far right loses the marker here; one too far left shows
        // the previous slice here and the marker in column 1.
        EXPECT_EQ(image.pixelColor(0, midY), Marker(colour)) << "slice " << k;
        EXPECT_EQ(image.pixelColor(1, midY), colour) << "slice " << k;
        // The last column catches a rectangle that reaches into the next slice, whose marker would
        // appear here.
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), colour) << "slice " << k;
        EXPECT_EQ(image.pixelColor(image.width() - 1, 0), colour) << "slice " << k;
    }

    QTemporaryDir m_dir;
};

// Points whose colour differs from the background, inside rows [top, bottom].
int InkPixels(const QImage& image, const QColor& background, int top, int bottom)
{
    int count = 0;
    for (int y = top; y <= bottom && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The channel differences must add up to more than 60, so faint edge pixels are
            // ignored: on (40, 40, 40), a pixel of (60, 60, 60) gives exactly 60 and is not
            // counted.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                    qAbs(c.blue() - background.blue()) >
                60) {
                ++count;
            }
        }
    }
    return count;
}

// Counts the clearly inked pixels that match and that do not match a colour test.
std::pair<int, int> ClassifyInk(const QImage& image, const QColor& background,
                                const std::function<bool(const QColor&)>& matches)
{
    int yes = 0;
    int no = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The same threshold as in InkPixels: pixels close to the background are mostly blend
            // and say little about the text colour, so they count on neither side.
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                    qAbs(c.blue() - background.blue()) <=
                60) {
                continue;
            }
            (matches(c) ? yes : no)++;
        }
    }
    return {yes, no};
}

} // namespace

TEST_F(CommonButtonTest, TakesTheSizeOfOneSlice)
{
    CCommonButton four(Strip(4, 70, 26), 4);
    EXPECT_EQ(four.size(), QSize(70, 26));
    CCommonButton three(Strip(3, 30, 30), 3);
    EXPECT_EQ(three.size(), QSize(30, 30));
    // An empty path and a missing file both leave the button without a strip, and so with size 0 x
    // 0.
    CCommonButton none("", 4);
    EXPECT_EQ(none.size(), QSize(0, 0));
    CCommonButton missing(m_dir.path() + "/missing.png", 3);
    EXPECT_EQ(missing.size(), QSize(0, 0));
    // Fewer than one slice counts as one.
    CCommonButton zero(Strip(2, 20, 10), 0);
    // Two 20-pixel slices taken as one give the full width of 40.
    EXPECT_EQ(zero.size(), QSize(40, 10));
}

TEST_F(CommonButtonTest, PaintsTheSliceOfEachLook)
{
    struct LookCase
    {
        int count;
        std::function<void(CCommonButton&)> enter;
        int slice;
        Qt::CursorShape cursor;
    };
    const bool yes = true;
    // With four slices the disabled look has its own slice, 3; with three it shares slice 2 with
    // the pressed look, and only the cursor tells them apart. A completed click goes back to slice
    // 0 and the arrow even though the pointer never left.
    const std::vector<LookCase> cases = {
        {4, [](CCommonButton&) {}, 0, Qt::ArrowCursor},
        {4, [](CCommonButton& b) { Enter(b); }, 1, Qt::PointingHandCursor},
        {4, [](CCommonButton& b) { QTest::mousePress(&b, Qt::LeftButton); }, 2, Qt::PointingHandCursor},
        {4, [](CCommonButton& b) { QTest::mouseClick(&b, Qt::LeftButton); }, 0, Qt::ArrowCursor},
        {4, [&](CCommonButton& b) { b.setBtnInvalid(yes); }, 3, Qt::ArrowCursor},
        {4, [](CCommonButton& b) { b.setBtnHover(); }, 1, Qt::PointingHandCursor},
        {4, [](CCommonButton& b) { b.setBtnChecked(1); }, 2, Qt::PointingHandCursor},
        {3, [](CCommonButton&) {}, 0, Qt::ArrowCursor},
        {3, [](CCommonButton& b) { Enter(b); }, 1, Qt::PointingHandCursor},
        {3, [](CCommonButton& b) { QTest::mousePress(&b, Qt::LeftButton); }, 2, Qt::PointingHandCursor},
        {3, [](CCommonButton& b) { b.setDisableLook(true); }, 2, Qt::ArrowCursor},
        {3, [](CCommonButton& b) { b.setEnableLook(false); }, 2, Qt::ArrowCursor},
        // A two-slice strip presses with its second slice.
        {2, [](CCommonButton& b) { QTest::mousePress(&b, Qt::LeftButton); }, 1, Qt::PointingHandCursor},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const LookCase& c = cases[i];
        // Each case gets a fresh button, so no look carries over from the previous row.
        CCommonButton button(Strip(c.count, 30, 20), c.count);
        c.enter(button);
        ExpectSlice(button, c.slice);
        EXPECT_EQ(button.cursor().shape(), c.cursor);
    }
}

TEST_F(CommonButtonTest, MouseEventsDriveTheLookStates)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    QSignalSpy clicks(&button, &CCommonButton::clicked);
    EXPECT_EQ(button.state(), CCommonButton::STATE_NORMAL);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        // The raw value of state(): in this table a press gives 1, a left release 2, an enter 3
        // and a leave 0.
        int state;
        // The running total since the button was made, not the clicks of this step.
        int clicks;
    };
    // The steps share one button, so their order matters. A left release inside the bounds is what
    // emits clicked: the one on the edge counts although the right button was pressed before it.
    // In a 70 x 26 button (69, 25) is the last pixel inside, while x = 70 and y = 26 are the first
    // ones outside; those releases change the state without a click.
    const std::vector<Step> steps = {
        {"enter", [&] { Enter(button); }, 3, 0},
        {"move", [&] { QTest::mouseMove(&button, QPoint(5, 5)); }, 3, 0},
        {"left press", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10)); }, 1, 0},
        {"left release inside", [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10)); }, 2,
         1},
        {"leave", [&] { Leave(button); }, 0, 1},
        {"enter again", [&] { Enter(button); }, 3, 1},
        {"right press", [&] { QTest::mousePress(&button, Qt::RightButton, {}, QPoint(10, 10)); }, 1, 1},
        {"right release", [&] { QTest::mouseRelease(&button, Qt::RightButton, {}, QPoint(10, 10)); }, 1, 1},
        {"left release on the edge",
         [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(69, 25)); }, 2, 2},
        {"middle press", [&] { QTest::mousePress(&button, Qt::MiddleButton, {}, QPoint(1, 1)); }, 1, 2},
        {"leave while pressed", [&] { Leave(button); }, 0, 2},
        {"press", [&] { QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3)); }, 1, 2},
        {"left release outside", [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(70, 10)); }, 2,
         2},
        {"left release below", [&] { QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 26)); }, 2,
         2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(button.state(), step.state);
        EXPECT_EQ(clicks.count(), step.clicks);
    }
}

TEST_F(CommonButtonTest, TheDisabledLookBlocksTheMouse)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    QSignalSpy clicks(&button, &CCommonButton::clicked);
    bool invalid = true;
    button.setBtnInvalid(invalid);
    // None of these events may alter the state or emit clicked while the disabled look is set,
    // although the widget still receives them.
    Enter(button);
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    Leave(button);
    EXPECT_EQ(button.state(), CCommonButton::STATE_DISABLED);
    EXPECT_EQ(clicks.count(), 0);
    ExpectSlice(button, 3);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);

    invalid = false;
    // Clearing the look returns to the normal state directly, with no enter or leave needed, and
    // clicks count again.
    button.setBtnInvalid(invalid);
    EXPECT_EQ(button.state(), CCommonButton::STATE_NORMAL);
    ExpectSlice(button, 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(CommonButtonTest, ANullStripIsFilledInTheLooksColour)
{
    // Without a strip the button has no size of its own. The transparent image supplies one, 20 x
    // 10, while letting the fill colour show through.
    CCommonButton button("", 4);
    const QString clear = Solid(20, 10, Qt::transparent, "clear.png");
    button.setBtnPixmaps(QString(), QString(), clear, QString());
    EXPECT_EQ(button.size(), QSize(0, 0));
    // The overlay alone does not resize the button; its size is taken only once auto-resize is on.
    button.SetAutoResize(true);
    EXPECT_EQ(button.size(), QSize(20, 10));

    const bool yes = true;
    // Applied in turn to the same button, so each look starts from the one before it.
    const std::vector<std::pair<std::function<void()>, QColor>> looks = {
        {[] {}, Qt::blue},
        {[&] { Enter(button); }, Qt::black},
        {[&] { QTest::mousePress(&button, Qt::LeftButton); }, Qt::red},
        {[&] { button.setBtnInvalid(yes); }, Qt::green},
    };
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(i);
        looks[i].first();
        EXPECT_EQ(Grab(button).pixelColor(10, 5), looks[i].second);
    }
}

TEST_F(CommonButtonTest, OverlaysAreDrawnOverTheirLook)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    const QColor magenta(255, 0, 255);
    // The 10 x 10 overlay leaves the button at 70 x 26, because auto-resize has not been turned
    // on.
    button.setBtnPixmaps(Solid(10, 10, magenta, "normal.png"), QString(), QString(), QString());
    EXPECT_EQ(button.size(), QSize(70, 26));
    EXPECT_EQ(Grab(button).pixelColor(5, 5), magenta);
    // The hover look has no overlay: its slice is scaled into the 10 x 10 rectangle.
    Enter(button);
    EXPECT_EQ(Grab(button).pixelColor(5, 5), kColours[1]);
}

TEST_F(CommonButtonTest, ImageSettersReslice)
{
    CCommonButton button("", 3);
    button.setBtnImage(Strip(4, 70, 26), 4);
    EXPECT_EQ(button.size(), QSize(70, 26));
    ExpectSlice(button, 0);
    button.setBtnInvalid(true);
    ExpectSlice(button, 3);

    // setBtnImagePath keeps the count and the size.
    button.setBtnImagePath(Strip(3, 30, 20));
    // Loading a new image also ends the disabled look that was set above.
    EXPECT_EQ(button.state(), CCommonButton::STATE_NORMAL);
    EXPECT_EQ(button.size(), QSize(70, 26));
    // An empty path drops the picture but must not collapse the button to 0 x 0.
    button.setBtnImagePath(QString());
    EXPECT_EQ(button.size(), QSize(70, 26));

    // SetPixmapStrip resizes the widget only.
    CCommonButton strip(Strip(4, 70, 26), 4);
    strip.SetPixmapStrip(Strip(3, 30, 30), 3);
    EXPECT_EQ(strip.size(), QSize(30, 30));
    EXPECT_EQ(strip.getSize(), QSize(30, 30));
}

TEST_F(CommonButtonTest, TextUsesTheColourOfTheLook)
{
    const QColor background(40, 40, 40);
    // Four 70-pixel slices of one colour: changing the look leaves the background alone, so any
    // difference in the grabbed image comes from the text.
    QImage image(280, 26, QImage::Format_RGB32);
    image.fill(background);
    CCommonButton button(Save(image, "dark.png"), 4);
    // The baseline without text must have no ink, or the later counts would prove nothing.
    EXPECT_EQ(InkPixels(Grab(button), background, 0, 25), 0);

    button.setBtnText("OK");
    EXPECT_EQ(button.getText(), "OK");
    const QImage normal = Grab(button);
    EXPECT_GT(InkPixels(normal, background, 0, 25), 0);

    button.setBtnDisableColor(QColor(255, 0, 0));
    button.setBtnInvalid(true);
    // Blending red text into the grey background still leaves red the strongest channel, so
    // softened glyph edges pass the test too.
    const auto ink = ClassifyInk(Grab(button), background,
                                 [](const QColor& c) { return c.red() > c.green() && c.red() > c.blue(); });
    // The first count proves that text was drawn at all; without it, an empty button would pass
    // the second check.
    EXPECT_GT(ink.first, 0);
    EXPECT_EQ(ink.second, 0);
}

TEST_F(CommonButtonTest, TwoLineTextStaysInTheUpperFourFifths)
{
    const QColor background(40, 40, 40);
    QImage image(280, 26, QImage::Format_RGB32);
    image.fill(background);
    CCommonButton button(Save(image, "dark.png"), 4);
    // Eight equal letters split evenly into two halves of four, and H has ink over its full
    // height, which makes the top row easy to compare.
    button.setBtnText("HHHHHHHH");
    const QImage oneLine = Grab(button);
    button.setTextTwoLine();
    const QImage twoLines = Grab(button);

    // 4 x (26 / 5) = 20: both halves are clipped to rows 0..19.
    EXPECT_GT(InkPixels(twoLines, background, 0, 19), 0);
    EXPECT_EQ(InkPixels(twoLines, background, 20, 25), 0);
    // The first half sits higher than the single line does.
    auto topInk = [&](const QImage& img) {
        for (int y = 0; y < img.height(); ++y) {
            if (InkPixels(img, background, y, y) > 0) {
                return y;
            }
        }
        // An image without ink gives -1 and would count as higher than any text, so the check for
        // ink in rows 0..19 above is needed as well.
        return -1;
    };
    EXPECT_LT(topInk(twoLines), topInk(oneLine));
}

TEST_F(CommonButtonTest, TheIconIsDrawnLeftOfTheTextOnlyWithText)
{
    const QColor background(40, 40, 40);
    const QColor magenta(255, 0, 255);
    QImage image(280, 26, QImage::Format_RGB32);
    image.fill(background);
    CCommonButton button(Save(image, "dark.png"), 4);
    button.setIcon(Solid(8, 8, magenta, "icon.png"), 4);

    auto magentaPixels = [&](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                n += img.pixelColor(x, y) == magenta ? 1 : 0;
            }
        }
        return n;
    };
    // Without text the icon must stay hidden, even though it is already set.
    EXPECT_EQ(magentaPixels(Grab(button)), 0);

    button.setBtnText("Open");
    const QImage img = Grab(button);
    // 8 x 8 = 64 pixels of the exact colour: the icon is drawn unscaled, and neither clipped nor
    // covered by the text.
    EXPECT_EQ(magentaPixels(img), 64);
    // The expected position depends on the text width, so this font has to match the one the
    // button draws with; a change of size or weight there must be repeated here.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(25);
    const int textWidth = QFontMetrics(font).boundingRect("Open").width();
    // Icon, gap and text are centred as one block in the 70-pixel button: a text 28 wide would put
    // the icon at (70 - 4 - 8 - 28) / 2 = 15.
    const int x = (70 - 4 - 8 - textWidth) / 2;
    const int y = (26 - 8) / 2;
    EXPECT_EQ(img.pixelColor(x, y), magenta);
    EXPECT_EQ(img.pixelColor(x + 7, y + 7), magenta);
    // Together with the pixel at x, this pins the left edge of the icon to the column.
    EXPECT_NE(img.pixelColor(x - 1, y), magenta);
    // The text starts right of the icon.
    EXPECT_EQ(InkPixels(img.copy(0, 0, x, 26), background, 0, 25), 0);
}

TEST_F(CommonButtonTest, TheTooltipFollowsEnterAndLeave)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    button.setToolTipText("Close the dialog");
    bool invalid = true;
    button.setBtnInvalid(invalid); // the tooltip shows in any state
    Enter(button);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Close the dialog");
    Leave(button);
    // The tooltip may hide with a delay, so this polls for up to about two seconds and stops as
    // soon as it is gone.
    for (int i = 0; i < 200 && QToolTip::isVisible(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(button.state(), CCommonButton::STATE_DISABLED);
}

TEST_F(CommonButtonTest, CountDownRewritesTheTextAndEnds)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    button.setBtnText("Restart");
    QSignalSpy ended(&button, &CCommonButton::signalTimerend);
    button.setBtnTimeOut(3, "Restart");
    const QList<QTimer*> timers = button.findChildren<QTimer*>();
    // The timer is found as a child object of the button, so it has to keep the button as its
    // parent for these tests to reach it.
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers[0]->isActive());
    EXPECT_EQ(timers[0]->interval(), 1000);
    EXPECT_EQ(button.getText(), "Restart");

    const QStringList expected = {"Restart(2s)", "Restart(1s)", "Restart(0s)"};
    for (const QString& text : expected) {
        // Invoked by name in place of a timer tick, so the test does not wait for real seconds.
        // Both sides are on one thread, so the call runs directly and the new text can be checked
        // at once.
        QMetaObject::invokeMethod(&button, "slotUpdateButtonText");
        EXPECT_EQ(button.getText(), text);
        EXPECT_EQ(ended.count(), 0);
    }
    // Reaching 0s does not end the count-down: a start value of 3 shows 2, 1 and 0, and only the
    // fourth tick stops the timer and emits the signal.
    QMetaObject::invokeMethod(&button, "slotUpdateButtonText");
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(button.getText(), "Restart(0s)");
    EXPECT_FALSE(timers[0]->isActive());

    // A new count-down replaces the timer; zero seconds ends at the first tick.
    button.setBtnTimeOut(0, "Again");
    // Exactly one timer may remain; a leftover from the first count-down would keep ticking into
    // the same slot.
    ASSERT_EQ(button.findChildren<QTimer*>().size(), 1);
    QMetaObject::invokeMethod(&button, "slotUpdateButtonText");
    EXPECT_EQ(ended.count(), 2);
    // The ending tick does not rewrite the text, so "Again" never appears and the label of the
    // first count-down stays.
    EXPECT_EQ(button.getText(), "Restart(0s)");
}

TEST_F(CommonButtonTest, TheTimerTicksOnItsOwn)
{
    CCommonButton button(Strip(4, 70, 26), 4);
    QSignalSpy ended(&button, &CCommonButton::signalTimerend);
    // With zero seconds the very first tick ends the count-down, so a single real tick is enough.
    button.setBtnTimeOut(0, "x");
    QTimer* timer = button.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    // Shorten the period so the real tick comes quickly; the spy bounds the wait.
    timer->setInterval(1);
    EXPECT_TRUE(ended.wait(5000));
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(CommonButtonTest, DestroyingARunningCountDownIsSafe)
{
    auto button = std::make_unique<CCommonButton>(Strip(4, 70, 26), 4);
    button->setBtnTimeOut(5, "Wait");
    // QPointer turns null when its object is destroyed, which shows that the timer went with the
    // button.
    QPointer<QTimer> timer = button->findChild<QTimer*>();
    ASSERT_FALSE(timer.isNull());
    button.reset();
    EXPECT_TRUE(timer.isNull());
    // Gives events that are still queued the chance to be delivered after the button is gone.
    QCoreApplication::processEvents();
}

TEST_F(CommonButtonTest, StateStyleSetsFontAndColours)
{
    const QColor background(0, 0, 0);
    QImage image(280, 26, QImage::Format_RGB32);
    image.fill(background);
    CCommonButton button(Save(image, "black.png"), 4);
    button.setBtnText("WWWW");
    button.setStateStyle();
    // On black, a blend of the text colour keeps its channel order, so the inked pixels must have
    // blue as their strongest channel.
    const auto ink = ClassifyInk(Grab(button), background,
                                 [](const QColor& c) { return c.blue() > c.red() && c.blue() > c.green(); });
    EXPECT_GT(ink.first, 0);
    EXPECT_EQ(ink.second, 0);
}

TEST(CommonButtonStretch, NinePiecesLandInTheirPlaces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 30 x 30 frame, top row 8 high, border 4.
    const int t = 8;
    const int c = 4;
    QImage frame(30, 30, QImage::Format_RGB32);
    // Gives each of the nine pieces its own hue, 36 degrees apart: the middle row's right piece is
    // (1 * 3 + 2) * 36 = 180.
    auto region = [&](int x, int y) {
        const int col = x < c ? 0 : (x < 30 - c ? 1 : 2);
        const int row = y < t ? 0 : (y < 30 - c ? 1 : 2);
        // The trip through rgb() matters because QColor compares the colour model too: an HSV
        // colour would not equal the RGB one that pixelColor returns.
        return QColor(QColor::fromHsv((row * 3 + col) * 36, 255, 255).rgb());
    };
    for (int x = 0; x < 30; ++x) {
        for (int y = 0; y < 30; ++y) {
            frame.setPixelColor(x, y, region(x, y));
        }
    }
    const QString path = dir.path() + "/frame.png";
    ASSERT_TRUE(frame.save(path, "PNG"));

    QWidget widget;
    // The widget provides the target size; the stretched image must come out at exactly 100 x 60.
    widget.resize(100, 60);
    const QImage out = CCommonButton::stretchPixmap(path, t, c, &widget).toImage();
    ASSERT_EQ(out.size(), QSize(100, 60));
    const int xs[] = {1, 50, 98};
    const int ys[] = {2, 30, 58};
    // One point inside each source piece, paired by index with the output points above: x = 28
    // lies in the right border, which starts at 30 - 4 = 26, and x = 98 in the output border,
    // which starts at 96.
    const int sourceX[] = {1, 15, 28};
    const int sourceY[] = {2, 15, 28};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(out.pixelColor(xs[col], ys[row]), region(sourceX[col], sourceY[row]))
                << "piece " << row << "," << col;
        }
    }
    // The edges meet the corners exactly.
    EXPECT_EQ(out.pixelColor(c - 1, t - 1), region(0, 0));
    // The corners keep their size: (3, 7) is the last pixel of the top left one, (4, 8) the first
    // of the centre, and (96, 56) the first of the bottom right one.
    EXPECT_EQ(out.pixelColor(c, t), region(15, 15));
    EXPECT_EQ(out.pixelColor(100 - c, 60 - c), region(29, 29));

    // A widget without an area gives a null pixmap even though the frame file itself is valid.
    QWidget empty;
    empty.resize(0, 0);
    EXPECT_TRUE(CCommonButton::stretchPixmap(path, t, c, &empty).isNull());
}

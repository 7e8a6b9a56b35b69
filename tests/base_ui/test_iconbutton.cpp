// SChangeButtonIcon: toggling, its click signals, hover and the painted look.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "base_ui/controls/schangebuttonicon.h"
#include "testsupport.h"

namespace {

// Drives SChangeButtonIcon with synthetic mouse, enter and leave events and with its setters, then
// checks the signals it emits and single pixels of its picture. The fixture writes a two-coloured
// strip to a temporary folder, so one sampled pixel tells which half was drawn. The widgets are
// not shown, so a picture comes from an explicit render: events and setters go first, Paint
// follows, and pixels are read from the image it returned. OverPaper computes what a translucent
// fill gives on white, and Near compares colours with some slack. The last test runs in its own
// process because it writes to the current folder and counts log lines.
const QColor kLeft(255, 0, 0);
const QColor kRight(0, 255, 0);
const QColor kPaper(255, 255, 255);

// A 32 x 16 strip: left half red (normal), right half green (hover, checked).
class IconButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A new QImage holds undefined pixels; the two 16 x 16 rectangles cover the whole strip,
        // so none are left over.
        QImage strip(32, 16, QImage::Format_ARGB32);
        QPainter painter(&strip);
        painter.fillRect(0, 0, 16, 16, kLeft);
        painter.fillRect(16, 0, 16, 16, kRight);
        // The painter must be finished before the image is saved.
        painter.end();
        m_strip = m_dir.filePath("strip.png");
        ASSERT_TRUE(strip.save(m_strip));
    }

    // The button painted over white paper.
    static QImage Paint(SChangeButtonIcon& button)
    {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(kPaper);
        // DrawChildren without DrawWindowBackground keeps the widget's own background out of the
        // image, so the white shows wherever the button paints nothing and through its translucent
        // fills.
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    static void Enter(QWidget& widget)
    {
        QEvent enter(QEvent::Enter);
        // sendEvent delivers at once, so the hover state has changed on return and the event can
        // live on the stack.
        QApplication::sendEvent(&widget, &enter);
    }

    static void Leave(QWidget& widget)
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }

    QTemporaryDir m_dir;
    QString m_strip;
};

// c painted with alpha over white.
QColor OverPaper(const QColor& c)
{
    // Plain alpha blending. For (48, 52, 68, 102) alpha is 0.4 and white adds 153 to each channel:
    // 19.2 + 153, 20.8 + 153 and 27.2 + 153 round to (172, 174, 180). For (38, 94, 255, 77) the
    // result is (189, 206, 255).
    const double a = c.alphaF();
    return QColor(qRound(c.red() * a + 255 * (1 - a)), qRound(c.green() * a + 255 * (1 - a)),
                  qRound(c.blue() * a + 255 * (1 - a)));
}

::testing::AssertionResult Near(const QColor& actual, const QColor& expected)
{
    // The three channel differences are summed and alpha is ignored. Two off in each channel gives
    // 6 and passes, while a single channel off by 7 fails. The slack absorbs rounding in the
    // blending.
    const int d = qAbs(actual.red() - expected.red()) + qAbs(actual.green() - expected.green()) +
                  qAbs(actual.blue() - expected.blue());
    if (d <= 6) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour " << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

} // namespace

TEST_F(IconButton, EveryReleaseTogglesAndSignalsThreeWays)
{
    qRegisterMetaType<size_t>("size_t");
    SChangeButtonIcon button(m_strip);
    button.resize(60, 36);
    button.setId(42);
    std::vector<QString> events;
    // clicked has three overloads, so each connection must name its own. All three append to one
    // vector, which lets the test check their order relative to each other as well as their
    // arguments.
    QObject::connect(&button, qOverload<>(&SChangeButtonIcon::clicked),
                     [&] { events.push_back("clicked()"); });
    QObject::connect(&button, qOverload<bool>(&SChangeButtonIcon::clicked),
                     [&](bool checked) { events.push_back(QString("bool %1").arg(checked)); });
    QObject::connect(&button, qOverload<size_t>(&SChangeButtonIcon::clicked),
                     [&](size_t id) { events.push_back(QString("id %1").arg(id)); });

    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(events.empty()) << "a press alone does nothing";
    EXPECT_FALSE(button.isChecked());

    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(button.isChecked());
    // (59, 35) is the last pixel of the 60 x 36 widget, far from the icon. No right press came
    // first, so the release alone is what toggles.
    QTest::mouseRelease(&button, Qt::RightButton, Qt::NoModifier, QPoint(59, 35));
    EXPECT_FALSE(button.isChecked()) << "any button, anywhere in the widget";
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());

    // One group of three per release, with the state after the toggle: checked, unchecked,
    // checked. The mouseClick adds one group, since its press emits nothing.
    const std::vector<QString> expected = {"clicked()", "bool 1",    "id 42",  "clicked()", "bool 0",
                                           "id 42",     "clicked()", "bool 1", "id 42"};
    EXPECT_EQ(events, expected);

    // setChecked changes the state without a signal.
    events.clear();
    // The button is checked at this point, so this is a real change of state and not a call
    // without effect.
    button.setChecked(false);
    EXPECT_FALSE(button.isChecked());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(button.getId(), 42u);
}

TEST_F(IconButton, IconHalvesFollowHoverAndChecked)
{
    SChangeButtonIcon button(m_strip);
    button.resize(60, 36);
    EXPECT_EQ(button.getIconWidth(), 16);
    QSignalSpy movedIn(&button, &SChangeButtonIcon::moveInScare);
    QSignalSpy movedOut(&button, &SChangeButtonIcon::moveOutScare);

    // Icon at (30, 10): (h - 16) / 2 = 10; the normal fill around it.
    QImage image = Paint(button);
    // The icon covers columns 30 to 45 and rows 10 to 25. Its first and last pixels are sampled
    // here, then the pixels just outside those corners, which pins both position and size.
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kLeft));
    EXPECT_TRUE(Near(image.pixelColor(45, 25), kLeft));
    EXPECT_TRUE(Near(image.pixelColor(29, 10), OverPaper(QColor(48, 52, 68, 102))));
    EXPECT_TRUE(Near(image.pixelColor(46, 26), OverPaper(QColor(48, 52, 68, 102))));
    // Painting the unchecked button without hover emits moveOutScare, so the spies have to exist
    // before the first Paint.
    EXPECT_EQ(movedOut.count(), 1);
    EXPECT_EQ(movedIn.count(), 0);

    Enter(button);
    image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kRight));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), OverPaper(QColor(38, 94, 255, 77))));
    EXPECT_EQ(movedIn.count(), 1);
    Paint(button);
    EXPECT_EQ(movedIn.count(), 2) << "signalled on every repaint";

    // After a click: no fill and the left half until the pointer leaves.
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The release has checked the button. Unchecking it by code leaves the pointer inside and the
    // click remembered, so the next picture shows the state after a click and not the checked
    // look.
    button.setChecked(false);
    image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kLeft));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), kPaper));

    // Leaving ends the state after the click, so the loop starts without hover. Its first pass
    // paints the checked button that way, its second after an Enter, and both expect the same
    // picture.
    Leave(button);
    button.setChecked(true);
    for (bool hover : {false, true}) {
        if (hover) {
            Enter(button);
        }
        // Earlier paints have already raised both counts, so each pass compares with the values
        // just before its own Paint.
        const int inBefore = movedIn.count();
        const int outBefore = movedOut.count();
        image = Paint(button);
        EXPECT_TRUE(Near(image.pixelColor(30, 10), kRight)) << hover;
        EXPECT_TRUE(Near(image.pixelColor(5, 5), OverPaper(QColor(38, 94, 255, 77)))) << hover;
        EXPECT_EQ(movedIn.count(), inBefore) << "the checked look signals nothing";
        EXPECT_EQ(movedOut.count(), outBefore);
    }
}

TEST_F(IconButton, CheckedLookOffKeepsTheUncheckedPicture)
{
    SChangeButtonIcon button(m_strip);
    button.resize(60, 36);
    button.setCheckedLook(false);
    // The state is checked but its look is off: the left half is drawn, as for an unchecked
    // button, yet the fill around it is missing. Hover still changes both.
    button.setChecked(true);
    QImage image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kLeft));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), kPaper)) << "no checked fill and no normal fill";
    Enter(button);
    image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kRight));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), OverPaper(QColor(38, 94, 255, 77)))) << "the hover fill";
}

TEST_F(IconButton, BorderedStyleAndTransparency)
{
    SChangeButtonIcon button(m_strip);
    button.resize(60, 36);
    button.setBorderStyle(false, 1);
    QColor border(0, 0, 255);
    button.setBorderColor(border);
    button.setChecked(true);
    QImage image = Paint(button);
    // Row 18 is halfway down the left edge, away from the corners.
    EXPECT_TRUE(Near(image.pixelColor(0, 18), border));
    EXPECT_TRUE(Near(image.pixelColor(5, 5), OverPaper(QColor(38, 94, 255, 77))));

    button.setTransparent(true);
    image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(0, 18), kPaper)) << "a transparent checked button has no border";
    EXPECT_TRUE(Near(image.pixelColor(30, 10), kRight));

    button.setTransparent(false);
    EXPECT_EQ(button.styleSheet(), QString("background:transparent;"));
}

TEST_F(IconButton, TextUnderIconPlacesTheIconAboveTheText)
{
    SChangeButtonIcon button(m_strip);
    button.resize(60, 60);
    button.setTextUnderIcon(true);
    button.setTextSpacing(4);
    QString text("x");
    button.setText(text);
    // The line height of the font as it stands when painting starts.
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    // Icon and text line are centred as one block, and the spacing of 4 does not enter the sum.
    // With a line height of 15, (60 - 15 - 16) / 2 is 14, so the icon takes rows 14 to 29.
    const int y = (60 - lineHeight - 16) / 2;
    const QImage image = Paint(button);
    // Across, (60 - 16) / 2 = 22, so the icon takes columns 22 to 37. The two negative checks look
    // one row above and one column to the left, where red would mean a shifted icon.
    EXPECT_TRUE(Near(image.pixelColor(22, y), kLeft));
    EXPECT_TRUE(Near(image.pixelColor(37, y + 15), kLeft));
    EXPECT_FALSE(Near(image.pixelColor(22, y - 1), kLeft));
    EXPECT_FALSE(Near(image.pixelColor(21, y), kLeft));
}

TEST_F(IconButton, UnderlineColoursDependOnTheConstructor)
{
    QString text("x");
    SChangeButtonIcon plain;
    plain.resize(80, 40);
    plain.setText(text);
    plain.setUnderline(true);
    plain.setChecked(true);
    // The checked underline is #0185ff for a button built without a path and #111f3d for one built
    // with a path. Unchecked, the latter uses #0185ff too.
    EXPECT_TRUE(Near(Paint(plain).pixelColor(2, 35), QColor("#0185ff")));

    SChangeButtonIcon withIcon(m_strip);
    withIcon.resize(80, 40);
    withIcon.setText(text);
    withIcon.setUnderline(true);
    withIcon.setChecked(true);
    EXPECT_TRUE(Near(Paint(withIcon).pixelColor(2, 35), QColor("#111f3d")));

    withIcon.setChecked(false);
    const QImage unchecked = Paint(withIcon);
    EXPECT_TRUE(Near(unchecked.pixelColor(2, 35), QColor("#0185ff")));
    EXPECT_TRUE(Near(unchecked.pixelColor(2, 36), QColor("#0185ff"))) << "two pixels high when unchecked";
}

// The columns that the text's colour reaches above the underlines, or 0.
int TextWidth(const QImage& image, const QColor& color)
{
    // The start values are crossed so that the first match sets both. Matches from column 12 to
    // column 40 give 40 - 12 + 1 = 29; without a match last stays -1 and the result is 0.
    int first = image.width();
    int last = -1;
    // Rows from 34 down are left out because the underlines lie there. The image must be at least
    // 34 rows high.
    for (int y = 0; y < 34; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(image.pixelColor(x, y), color)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return last < 0 ? 0 : last - first + 1;
}

// With the checked look off, an unchecked button still paints the unchecked
// text step: the normal underline, and the normal pixel size.
TEST_F(IconButton, CheckedLookOffStillPaintsTheUncheckedText)
{
    const QColor ink(0, 0, 0);
    QString text("MMMM");
    SChangeButtonIcon button;
    button.resize(200, 40);
    button.setText(text);
    // Both buttons stay unchecked, yet with the checked look off their text appears in this
    // colour, so TextWidth searches for it.
    button.setCheckedTextColor(ink);
    button.setUnderline(true);
    button.setCheckedLook(false);
    button.setFontPixelSize(10);
    QFont big = QApplication::font();
    big.setPixelSize(30);

    // Reference: the same text drawn at pixel size 10.
    SChangeButtonIcon reference;
    reference.resize(200, 40);
    reference.setText(text);
    reference.setCheckedTextColor(ink);
    reference.setCheckedLook(false);
    reference.setFontPixelSize(10);
    const int expected = TextWidth(Paint(reference), ink);
    // A width of 0 would let the final comparison pass with no text painted at all.
    ASSERT_GT(expected, 0);

    // The 30 pixel font is set after the pixel size of 10 and must not win. The reference never
    // receives it, so equal widths show that 10 was used.
    button.setTextFont(big);
    const QImage image = Paint(button);
    EXPECT_TRUE(Near(image.pixelColor(2, 37), QColor("#111f3d"))) << "the normal underline, two pixels high";
    EXPECT_TRUE(Near(image.pixelColor(2, 35), QColor("#0185ff"))) << "then the line of the checked look off";
    EXPECT_EQ(TextWidth(image, ink), expected) << "the font takes the normal pixel size";
}

TEST_F(IconButton, LeftBarOfACheckedButton)
{
    SChangeButtonIcon button(m_strip);
    button.resize(60, 36);
    button.setLeftBar(true);
    EXPECT_FALSE(Near(Paint(button).pixelColor(1, 1), QColor("#60c2ff")));
    button.setChecked(true);
    const QImage image = Paint(button);
    // The bar's colour runs from #60c2ff in the top row to #3077ff in the bottom row. Column 1
    // lies inside the bar, column 5 outside.
    EXPECT_TRUE(Near(image.pixelColor(1, 0), QColor("#60c2ff")));
    EXPECT_TRUE(Near(image.pixelColor(1, 35), QColor("#3077ff")));
    EXPECT_FALSE(Near(image.pixelColor(5, 18), QColor("#3077ff")));
}

TEST(IconButtonIcon, ChangingAndAdjustingTheIcon)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QImage strip(40, 20, QImage::Format_ARGB32);
    strip.fill(Qt::blue);
    ASSERT_TRUE(strip.save("strip40.png"));

    SChangeButtonIcon button;
    EXPECT_EQ(button.getIconWidth(), 0);
    QString path("strip40.png");
    button.setChangedIconPath(path);
    // The icon width is half the strip: 40 / 2 = 20. adjustIconSize then shrinks the widget to
    // that one square.
    EXPECT_EQ(button.getIconWidth(), 20);
    button.adjustIconSize();
    EXPECT_EQ(button.size(), QSize(20, 20));

    QString empty;
    button.setChangedIconPath(empty);
    EXPECT_EQ(button.getIconWidth(), 0);
    EXPECT_EQ(base_ui_test::LogLinesWith("SChangeButtonIcon::setChangedIconPath",
                                         "str_file_path == NULL ,invalid parameters")
                  .size(),
              1);

    QString missing("missing.png");
    button.setChangedIconPath(missing);
    EXPECT_EQ(button.getIconWidth(), 0) << "a picture that does not load";
    // Paint belongs to the fixture, which this test does not use, so its steps are repeated here.
    // Nothing is compared afterwards: painting without a loaded picture just has to complete.
    button.resize(50, 30);
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    SChangeButtonIcon fromMissing(QString("missing.png"));
    EXPECT_EQ(fromMissing.getIconWidth(), 0);
    EXPECT_EQ(fromMissing.size(), SChangeButtonIcon().size()) << "the constructor does not resize";
}

// The picker's chrome: title bar, operation bar, display area and the hint
// dialog; their layout, texts and signals.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/indexcheckbutton.h"
#include "base_ui/tools/controlsetting.h"
#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfvtipsdialog.h"
#include "folvane_ui/coperbar.h"
#include "folvane_ui/ctitlebar.h"
#include "support/folvanewidgetprobe.h"

namespace {

// Expected texts and colours come from the loaded string table rather than from literals, so the
// checks follow the table. It has to be loaded first, which SetUpTestSuite sees to.
QString textOf(int id)
{
    return QString::fromStdString(CControlSetting::Get_Text(id));
}

// Delivers one made-up mouse event synchronously. The local and global positions are passed
// separately, so a drag can be described in screen coordinates while the widget underneath moves.
void mouse(QWidget* widget, QEvent::Type type, QPoint pos, QPoint global, Qt::MouseButton button)
{
    // Qt reports the buttons held after the event: a left drag is Left held on press and move, and
    // none on release. A move also names no button as its cause, hence NoButton below.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, global, type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget* widget, QPoint pos)
{
    mouse(widget, QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton);
}

// The table's strings are loaded by the first dialog of the process.
class BarsTest : public ::testing::Test
{
protected:
    // The loader is destroyed before the first test runs; only the strings it loaded are needed,
    // because the tests build bars without a dialog around them.
    static void SetUpTestSuite() { CFolvaneWidget loader(1, CHECK_ALL); }
};

TEST_F(BarsTest, TitleBarLayoutAndClose)
{
    // The host is declared before the bar so that the bar is destroyed first and leaves the host's
    // child list. The other way round, the host would delete an object that lives on the stack.
    QWidget host;
    CTitleBar bar(&host);
    EXPECT_EQ(bar.size(), QSize(500, 30));
    EXPECT_EQ(bar.getTitle(), textOf(970524));
    EXPECT_FALSE(bar.getTitle().isEmpty());
    CCommonButton* close = bar.findChild<CCommonButton*>();
    ASSERT_NE(close, nullptr);
    // 470 + 30 = 500, so the button ends flush with the bar's right edge and fills its height.
    EXPECT_EQ(close->geometry(), QRect(470, 0, 30, 30));
    QSignalSpy closed(&bar, &CTitleBar::sig_closed);
    click(close, QPoint(15, 15));
    EXPECT_EQ(closed.count(), 1);
}

// A title that holds line breaks is painted on one line, each break as the mark
// a row would show for it; the title itself is kept as given.
TEST_F(BarsTest, TitleWithLineBreaksPaintsOnOneLine)
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const folvane::BreakMarks marks(font);
    const QString title = QStringLiteral("Pick\nthe\rfolders\r\n");
    const QString shown = marks.shown(title);
    // Both preconditions matter: if the marked text equalled the title or still held a break, the
    // image comparison below would prove nothing.
    ASSERT_NE(shown, title);
    ASSERT_FALSE(folvane::BreakMarks::holdsBreak(shown));
    QWidget host;
    CTitleBar bar(&host);
    bar.setTitle(title);
    EXPECT_EQ(bar.getTitle(), title);
    // Both bars are rendered at the same size and in the same format, so comparing the images
    // compares their pixels.
    QImage painted(bar.size(), QImage::Format_RGB32);
    bar.render(&painted);
    CTitleBar marked(&host);
    marked.setTitle(shown);
    QImage expected(marked.size(), QImage::Format_RGB32);
    marked.render(&expected);
    EXPECT_TRUE(painted == expected);
    // And that is not the title broken over lines.
    CTitleBar plain(&host);
    plain.setTitle(QStringLiteral("Pick the folders"));
    QImage other(plain.size(), QImage::Format_RGB32);
    plain.render(&other);
    // This is the control: a bar that painted no title at all would pass the comparison above but
    // fail here.
    EXPECT_FALSE(painted == other);
}

TEST_F(BarsTest, TitleBarDragsItsParentWithTheLeftButton)
{
    QWidget host;
    host.move(100, 100);
    CTitleBar bar(&host);
    // The right button moves nothing.
    mouse(&bar, QEvent::MouseButtonPress, QPoint(50, 10), QPoint(150, 110), Qt::RightButton);
    mouse(&bar, QEvent::MouseMove, QPoint(90, 30), QPoint(190, 130), Qt::RightButton);
    mouse(&bar, QEvent::MouseButtonRelease, QPoint(90, 30), QPoint(190, 130), Qt::RightButton);
    EXPECT_EQ(host.pos(), QPoint(100, 100));
    // A left drag moves it by exactly the mouse movement, even off the bar.
    mouse(&bar, QEvent::MouseButtonPress, QPoint(50, 10), QPoint(150, 110), Qt::LeftButton);
    mouse(&bar, QEvent::MouseMove, QPoint(60, 15), QPoint(160, 115), Qt::LeftButton);
    // The move is measured from the press, not added up step by step: the global position goes
    // from (150, 110) to (-300, 400), which is (-450, +290) from the host's start at (100, 100).
    mouse(&bar, QEvent::MouseMove, QPoint(-400, 300), QPoint(-300, 400), Qt::LeftButton);
    EXPECT_EQ(host.pos(), QPoint(100 - 450, 100 + 290));
    mouse(&bar, QEvent::MouseButtonRelease, QPoint(0, 0), QPoint(-300, 400), Qt::LeftButton);
    // The left button is still reported as held here, so it must be the release that ended the
    // drag, not the button state of the move.
    mouse(&bar, QEvent::MouseMove, QPoint(0, 0), QPoint(0, 0), Qt::LeftButton);
    EXPECT_EQ(host.pos(), QPoint(100 - 450, 100 + 290));
}

TEST_F(BarsTest, OperationBarLayoutAndSignals)
{
    COperBar bar;
    EXPECT_EQ(bar.size(), QSize(500, 42));
    CIndexCheckButton* box = bar.findChild<CIndexCheckButton*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pos(), QPoint(43, 15));
    EXPECT_EQ(box->text(), textOf(970525));
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->styleSheet().startsWith(
        "QCheckBox{color:rgba(255,255,255, 50%);font-size:12px;outline:none;background-color:transparent;}"
        "QCheckBox::indicator{width: 14px;height: 14px;}"));
    const QList<CCommonButton*> buttons = bar.findChildren<CCommonButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // OK is told from Cancel by its text, so the order in which the two buttons were created does
    // not matter.
    CCommonButton* ok = buttons[0]->getText() == textOf(970526) ? buttons[0] : buttons[1];
    CCommonButton* cancel = ok == buttons[0] ? buttons[1] : buttons[0];
    EXPECT_EQ(ok->getText(), textOf(970526));
    EXPECT_EQ(cancel->getText(), textOf(970527));
    // OK ends at 485, 15 short of the bar's 500, and Cancel ends at 400, 15 before OK. Heights
    // give 8 + 26 + 8 = 42, so both are centred vertically.
    EXPECT_EQ(ok->geometry(), QRect(415, 8, 70, 26));
    EXPECT_EQ(cancel->geometry(), QRect(330, 8, 70, 26));

    QSignalSpy okSpy(&bar, &COperBar::sig_ok);
    QSignalSpy closeSpy(&bar, &COperBar::sig_close);
    QSignalSpy hidden(&bar, &COperBar::sig_hidefile);
    click(ok, QPoint(10, 10));
    click(cancel, QPoint(10, 10));
    EXPECT_EQ(okSpy.count(), 1);
    EXPECT_EQ(closeSpy.count(), 1);
    // Two clicks switch the box on and then off, so the spy must hold true followed by false.
    box->click();
    box->click();
    ASSERT_EQ(hidden.count(), 2);
    EXPECT_TRUE(hidden.at(0).at(0).toBool());
    EXPECT_FALSE(hidden.at(1).at(0).toBool());
    bar.slt_checkBoxClicked(Qt::PartiallyChecked); // emits nothing
    EXPECT_EQ(hidden.count(), 2);

    // Disabled look: the buttons report nothing, the box is off.
    bar.setDisabledState(true);
    EXPECT_FALSE(box->isEnabled());
    click(ok, QPoint(10, 10));
    click(cancel, QPoint(10, 10));
    EXPECT_EQ(okSpy.count(), 1);
    EXPECT_EQ(closeSpy.count(), 1);
    bar.setDisabledState(false);
    click(ok, QPoint(10, 10));
    EXPECT_EQ(okSpy.count(), 2);
}

TEST_F(BarsTest, OperationBarKeepsPressesToItself)
{
    COperBar bar;
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(200, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // A new event starts out accepted. Clearing the flag first means that the accepted state
    // checked below was set during delivery.
    press.ignore();
    QApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(press.isAccepted());
}

TEST_F(BarsTest, DisplayAreaPaintsItsBackground)
{
    CDisplayAreaWidget area;
    EXPECT_EQ(area.size(), QSize(485, 440));
    QImage image(area.size(), QImage::Format_RGB32);
    area.render(&image);
    EXPECT_EQ(QColor(image.pixel(240, 220)), QColor("#22305b"));
    // (484, 439) is the last pixel of a 485 by 440 area, so the colour must reach the far corner.
    EXPECT_EQ(QColor(image.pixel(484, 439)), QColor("#22305b"));
}

TEST_F(BarsTest, HintDialogLayoutAndClosing)
{
    QWidget picker;
    CFVTipsDialog tips(&picker);
    EXPECT_EQ(tips.size(), QSize(422, 182));
    EXPECT_TRUE(tips.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(tips.windowModality(), Qt::WindowModal);
    // The indexes used below depend on the order of the children in the dialog; creating the
    // labels or buttons in another order breaks these checks.
    const QList<QLabel*> labels = tips.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0]->text(), textOf(970531));
    EXPECT_EQ(labels[0]->pos(), QPoint(10, 10));
    EXPECT_EQ(labels[1]->pos(), QPoint(60, 86));
    EXPECT_FALSE(labels[1]->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(labels[2]->text(), textOf(970530));
    // The text starts 20 pixels after the icon, so its position follows the width of the icon.
    EXPECT_EQ(labels[2]->pos(), QPoint(60 + labels[1]->width() + 20, 88));
    const QList<CCommonButton*> buttons = tips.findChildren<CCommonButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->geometry(), QRect(381, 1, 40, 40));
    // The button ends at 402 and 162, which leaves 20 pixels to the right and bottom edges of the
    // 422 by 182 dialog.
    EXPECT_EQ(buttons[1]->geometry(), QRect(332, 136, 70, 26));
    EXPECT_EQ(buttons[1]->getText(), textOf(970526));

    // The title band, the separator, the body and the border in the table's colours.
    QImage image(tips.size(), QImage::Format_RGB32);
    tips.render(&image);
    EXPECT_EQ(QColor(image.pixel(200, 20)), QColor(textOf(970600)));
    // The close button covers rows 1 to 40, so row 41 is the first one below it.
    EXPECT_EQ(QColor(image.pixel(200, 41)), QColor(textOf(970602)));
    EXPECT_EQ(QColor(image.pixel(200, 120)), QColor(textOf(970601)));
    EXPECT_EQ(QColor(image.pixel(0, 100)), QColor(textOf(970603)));

    // Either button ends it rejected.
    for (CCommonButton* button : buttons) {
        // exec() blocks, so the click is queued beforehand and runs once the dialog's own event
        // loop starts. The same dialog is run again for the second button.
        QTimer::singleShot(0, [button] { click(button, QPoint(5, 5)); });
        EXPECT_EQ(tips.exec(), QDialog::Rejected);
    }
}

TEST_F(BarsTest, HintDialogDragsFromAnywhere)
{
    CFVTipsDialog tips;
    tips.move(300, 300);
    const QPoint start = tips.frameGeometry().topLeft();
    // The press lands in the body, not in the title band. Moving by (+30, -20) takes the dialog
    // from (300, 300) to (330, 280).
    mouse(&tips, QEvent::MouseButtonPress, QPoint(200, 120), start + QPoint(200, 120), Qt::LeftButton);
    mouse(&tips, QEvent::MouseMove, QPoint(230, 100), start + QPoint(230, 100), Qt::LeftButton);
    EXPECT_EQ(tips.pos(), QPoint(330, 280));
    // No release was sent, so the drag was never ended; the move is still ignored because the left
    // button is not among those held.
    mouse(&tips, QEvent::MouseMove, QPoint(0, 0), QPoint(0, 0), Qt::RightButton);
    EXPECT_EQ(tips.pos(), QPoint(330, 280));
}

} // namespace

// CControlSetting: applying pool entries to widgets, and the image getters.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/schangebuttonicon.h"
#include "base_ui/tools/controlsetting.h"
#include "base_ui/tools/ztpixmappool.h"
#include "base_ui/tools/ztstringpool.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

namespace {

// Ids of this file's entries; the pools are process-wide and only grow.
enum
{
    kBoth = 82001,      // string and image entry, with locations
    kNoPlace = 82002,   // string entry without location, image entry without location
    kTextOnly = 82003,  // string entry only
    kImageOnly = 82004, // image entry only
    kNotHeld = 82999,
};

// Draws a row of equal slices in which only the first has the given colour and the rest stay
// black, so one pixel near the top left tells which file a widget shows. The path comes back to
// the caller so that it can be stored in the same statement. A failed save is an EXPECT because
// ASSERT needs a function that returns void.
QString SaveStrip(const QString& path, const QColor& first, int slices, int sliceWidth, int height)
{
    QImage image(slices * sliceWidth, height, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(0, 0, sliceWidth, height, first);
    // Finishes the drawing while the painter is still in scope, so that the image is complete and
    // free before it is saved.
    painter.end();
    EXPECT_TRUE(image.save(path));
    return path;
}

class Styling : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, since loading the same ids again for each test
    // would add to pools that are never emptied. The strips are saved before the image list is
    // written because the list holds their paths. A failed ASSERT here ends the setup at once.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        // Four slices of 80 pixels give a picture of 320 by 40, the size the label test expects
        // for the whole strip.
        s_image = SaveStrip(s_dir->filePath("cyan.png"), Qt::cyan, 4, 80, 40);
        // Two slices of 14 pixels give a file of 28 by 12. The icon button test expects 14, the
        // width of one slice.
        s_icon = SaveStrip(s_dir->filePath("icon.png"), Qt::magenta, 2, 14, 12);
        const QString strings = s_dir->filePath("strings.xml");
        ASSERT_TRUE(WriteFile(
            strings,
            QString("<root>"
                    "<s id=\"%1\" object=\"strName\" location-x=\"11\" location-y=\"22\">Both text</s>"
                    "<s id=\"%2\" object=\"noPlace\">No place</s>"
                    "<s id=\"%3\" object=\"textOnly\" location-x=\"5\" location-y=\"6\">Text only</s>"
                    "</root>")
                .arg(kBoth)
                .arg(kNoPlace)
                .arg(kTextOnly)
                .toUtf8()));
        ASSERT_EQ(CZtStringPool::LoadXml(strings), 0);
        const QString images = s_dir->filePath("images.xml");
        // The markers are filled by number and not by their place in the text: %3 stands in two
        // entries and both get the cyan strip, while %5 takes the last argument. Adding an
        // argument in the middle shifts the meaning of those after it.
        ASSERT_TRUE(WriteFile(
            images, QString("<root>"
                            "<s id=\"%1\" object=\"imgName\" image=\"%3\" location-x=\"7\" location-y=\"8\"/>"
                            "<s id=\"%2\" object=\"imgNoPlace\" image=\"%4\"/>"
                            "<s id=\"%5\" object=\"imgOnly\" image=\"%3\"/>"
                            "</root>")
                        .arg(kBoth)
                        .arg(kNoPlace)
                        .arg(s_image)
                        .arg(s_icon)
                        .arg(kImageOnly)
                        .toUtf8()));
        ASSERT_EQ(CZtPixmapPool::LoadXml(images), 0);
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the directory with the strips and lists in it, so this has
        // to wait until the last test has run.
        delete s_dir;
        s_dir = nullptr;
    }

    // A pointer, so that the directory is made in the suite setup and removed in its teardown, not
    // at program start and exit.
    static QTemporaryDir* s_dir;
    static QString s_image;
    static QString s_icon;
};

QTemporaryDir* Styling::s_dir = nullptr;
QString Styling::s_image;
QString Styling::s_icon;

// The properties a style call may change. A case that expects "start" or kStart says that the call
// left that property alone.
struct Look
{
    QString name;
    QString text;
    QPoint pos;
};

// Differs from the locations in both pools, so a widget that was moved can be told from one that
// was not.
const QPoint kStart(100, 200);

} // namespace

// Mode 1 sets the name, mode 2 the text and mode 3 both. Mode 3 also moves a push button, but not
// a check box. Mode 7 sets name and text and yet moves neither, so the position belongs to the
// exact value 3 and not to a bit in it.
TEST_F(Styling, ButtonAndCheckBoxModes)
{
    struct Case
    {
        int id;
        int mode;
        Look button;   // Set_Btn_Style
        Look checkBox; // Set_Check_Box_Text
    };
    // With kBoth and mode 3 the button ends at (11, 22) and the check box stays at (100, 200).
    // Without a location in the entry the button stays too. An id that is not held clears name and
    // text in mode 3 instead of leaving "start".
    const Case cases[] = {
        {kBoth, 0, {"start", "start", kStart}, {"start", "start", kStart}},
        {kBoth, 1, {"strName", "start", kStart}, {"strName", "start", kStart}},
        {kBoth, 2, {"start", "Both text", kStart}, {"start", "Both text", kStart}},
        {kBoth, 3, {"strName", "Both text", QPoint(11, 22)}, {"strName", "Both text", kStart}},
        {kBoth, 7, {"strName", "Both text", kStart}, {"strName", "Both text", kStart}},
        {kNoPlace, 3, {"noPlace", "No place", kStart}, {"noPlace", "No place", kStart}},
        {kNotHeld, 3, {"", "", kStart}, {"", "", kStart}},
    };
    for (const Case& c : cases) {
        // New widgets for each case, so a name or text set by an earlier mode cannot pass for the
        // result of this one.
        QPushButton button("start");
        button.setObjectName("start");
        button.move(kStart);
        CControlSetting::Set_Btn_Style(&button, c.id, c.mode);
        EXPECT_EQ(button.objectName(), c.button.name) << c.id << " mode " << c.mode;
        EXPECT_EQ(button.text(), c.button.text) << c.id << " mode " << c.mode;
        EXPECT_EQ(button.pos(), c.button.pos) << c.id << " mode " << c.mode;

        QCheckBox box("start");
        box.setObjectName("start");
        box.move(kStart);
        CControlSetting::Set_Check_Box_Text(&box, c.id, c.mode);
        EXPECT_EQ(box.objectName(), c.checkBox.name) << c.id << " mode " << c.mode;
        EXPECT_EQ(box.text(), c.checkBox.text) << c.id << " mode " << c.mode;
        EXPECT_EQ(box.pos(), c.checkBox.pos) << c.id << " mode " << c.mode;
    }

    // The text mode adjusts the size to the new text.
    QPushButton button("x");
    // A size that does not fit the text, so equality with the hint below can only come from the
    // call.
    button.resize(3, 3);
    CControlSetting::Set_Btn_Style(&button, kBoth, 2);
    EXPECT_EQ(button.size(), button.sizeHint());
}

// Labels read the mode differently from buttons: mode 0 only moves the label to the entry's
// location, and mode 3 sets name, text and position together. Values outside 0 to 3, here 4 and
// -1, change nothing.
TEST_F(Styling, LabelModes)
{
    struct Case
    {
        int id;
        int mode;
        Look expected;
    };
    const Case cases[] = {
        {kBoth, 0, {"start", "start", QPoint(11, 22)}}, {kBoth, 1, {"strName", "start", kStart}},
        {kBoth, 2, {"start", "Both text", kStart}},     {kBoth, 3, {"strName", "Both text", QPoint(11, 22)}},
        {kBoth, 4, {"start", "start", kStart}},         {kBoth, -1, {"start", "start", kStart}},
        {kNoPlace, 0, {"start", "start", kStart}},      {kNoPlace, 3, {"noPlace", "No place", kStart}},
    };
    using Setter = void (*)(QLabel*, int, int);
    // Both setters are held to the same table, so a change to one of them has to be made in the
    // other as well.
    for (Setter setter :
         {Setter(&CControlSetting::Set_Label_Text), Setter(&CControlSetting::Set_SkinLabel_Text)}) {
        for (const Case& c : cases) {
            QLabel label("start");
            label.setObjectName("start");
            label.move(kStart);
            label.resize(2, 2);
            setter(&label, c.id, c.mode);
            EXPECT_EQ(label.objectName(), c.expected.name) << c.id << " mode " << c.mode;
            EXPECT_EQ(label.text(), c.expected.text) << c.id << " mode " << c.mode;
            EXPECT_EQ(label.pos(), c.expected.pos) << c.id << " mode " << c.mode;
            // Only the modes that set a text are expected to fit the label to it; for the others
            // the size is left unchecked.
            if (c.mode == 2 || c.mode == 3) {
                EXPECT_EQ(label.size(), label.sizeHint());
            }
        }
    }
}

TEST_F(Styling, LabelPixmapFromTheImageEntry)
{
    QLabel label;
    CControlSetting::Set_Label_Pixmap(&label, kBoth);
    // The by-value form gives a null pixmap when the label has none, which the last check of this
    // test relies on.
    const QPixmap shown = label.pixmap(Qt::ReturnByValue);
    EXPECT_EQ(shown.size(), QSize(320, 40));
    EXPECT_EQ(shown.toImage().pixelColor(1, 1), QColor(Qt::cyan));
    EXPECT_EQ(label.size(), QSize(320, 40));

    // Uses the label that already shows the strip, so the test proves that the old picture is
    // taken away and not merely that none was set.
    CControlSetting::Set_Label_Pixmap(&label, kTextOnly);
    EXPECT_TRUE(label.pixmap(Qt::ReturnByValue).isNull())
        << "an id without image entry shows an empty picture";
}

TEST_F(Styling, CommonButtonStripNameAndText)
{
    // A colour that no pool entry uses: yellow means that the button kept its own strip, cyan that
    // it took the one from the pool.
    const QString yellow = SaveStrip(s_dir->filePath("yellow.png"), Qt::yellow, 4, 80, 40);
    // Renders without the window background flag, so what the button paints itself lands on white.
    // Pixel (1, 1) lies in the first slice, the only coloured one; black would mean another slice
    // and white that nothing was painted there.
    auto paint = [](CCommonButton& button) {
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(1, 1);
    };

    CCommonButton changed(yellow, 4);
    changed.setObjectName("start");
    CControlSetting::Set_Change_Btn_Style(&changed, kBoth, 3);
    EXPECT_EQ(paint(changed), QColor(Qt::cyan)) << "the strip of the image entry";
    EXPECT_EQ(changed.objectName(), "strName");
    EXPECT_EQ(changed.getText(), "Both text");

    CCommonButton textOnly(yellow, 4);
    CControlSetting::Set_Change_Btn_Style(&textOnly, kTextOnly, 2);
    EXPECT_EQ(paint(textOnly), QColor(Qt::yellow)) << "an empty strip path keeps the strip";
    EXPECT_EQ(textOnly.getText(), "Text only");

    CCommonButton pixmapStyle(yellow, 4);
    pixmapStyle.setObjectName("start");
    // Unlike Set_Change_Btn_Style, this call leaves the strip alone even though kBoth has an image
    // entry. Mode 1 sets the name only, so the text is still empty.
    CControlSetting::Set_Change_Btn_Style_Pixmap(&pixmapStyle, kBoth, 1);
    EXPECT_EQ(paint(pixmapStyle), QColor(Qt::yellow)) << "no image is applied";
    EXPECT_EQ(pixmapStyle.objectName(), "strName");
    EXPECT_EQ(pixmapStyle.getText(), "");
}

// Mode 1 takes the name from the image entry and keeps the size; mode 3 takes it from the string
// entry and shrinks the button to one icon slice, 14 by 12. Mode 2 sets no name and no icon but
// brings the size to 0 by 0. Modes 0 and 4 change nothing.
TEST_F(Styling, IconButtonModes)
{
    struct Case
    {
        int mode;
        QString name;
        int iconWidth;
        QSize size;
    };
    const Case cases[] = {
        {1, "imgNoPlace", 14, QSize(30, 30)}, {2, "start", 0, QSize(0, 0)},
        {3, "noPlace", 14, QSize(14, 12)},    {0, "start", 0, QSize(30, 30)},
        {4, "start", 0, QSize(30, 30)},
    };
    for (const Case& c : cases) {
        SChangeButtonIcon button;
        button.setObjectName("start");
        // Differs from both 14 by 12 and 0 by 0, so a kept size can be told from a set one.
        button.resize(30, 30);
        CControlSetting::Set_Change_Btn_Icon_Style(&button, kNoPlace, c.mode);
        EXPECT_EQ(button.objectName(), c.name) << "mode " << c.mode;
        EXPECT_EQ(button.getIconWidth(), c.iconWidth) << "mode " << c.mode;
        EXPECT_EQ(button.size(), c.size) << "mode " << c.mode;
    }
}

TEST_F(Styling, CheckBoxState)
{
    QCheckBox box;
    CControlSetting::Set_Check_Box_State(&box, 5);
    EXPECT_TRUE(box.isChecked());
    // The box is already checked here, so this shows that a negative state does not clear it. Zero
    // is the value that does.
    CControlSetting::Set_Check_Box_State(&box, -1);
    EXPECT_TRUE(box.isChecked());
    CControlSetting::Set_Check_Box_State(&box, 0);
    EXPECT_FALSE(box.isChecked());
}

// The getters report a missing value in different ways. Get_Image gives the text "error", and
// Get_Pixmap_Pos gives (-1, -1) for an entry without location but (0, 0) for an id without entry.
// Get_Text_Pos gives (-1, -1) for an id that is not held, so a caller cannot use one test for both
// positions.
TEST_F(Styling, ImageGetters)
{
    EXPECT_EQ(CControlSetting::Get_Image(kBoth), s_image.toStdString());
    EXPECT_EQ(CControlSetting::Get_Image(kNotHeld), "error");
    EXPECT_EQ(CControlSetting::Get_Image(kTextOnly), "error");
    EXPECT_EQ(CControlSetting::Get_Pixmap_Pos(kBoth), QPoint(7, 8));
    EXPECT_EQ(CControlSetting::Get_Pixmap_Pos(kNoPlace), QPoint(-1, -1));
    EXPECT_EQ(CControlSetting::Get_Pixmap_Pos(kNotHeld), QPoint(0, 0));
    EXPECT_EQ(CControlSetting::Get_Text_Pos(kNotHeld), QPoint(-1, -1));
}

// Null widgets are logged (the log is this process's own) and ignored.
TEST(StylingNullWidgets, AreLoggedAndIgnored)
{
    // The rest runs in a process of its own, where no other test has written to the log; that is
    // what makes the count of exactly one line per method hold.
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    CControlSetting::Set_Btn_Style(nullptr, 1, 3);
    CControlSetting::Set_Check_Box_Text(nullptr, 1, 3);
    CControlSetting::Set_Label_Text(nullptr, 1, 3);
    CControlSetting::Set_SkinLabel_Text(nullptr, 1, 3);
    CControlSetting::Set_Label_Pixmap(nullptr, 1);
    CControlSetting::Set_Change_Btn_Style(nullptr, 1, 3);
    CControlSetting::Set_Change_Btn_Style_Pixmap(nullptr, 1, 3);
    CControlSetting::Set_Change_Btn_Icon_Style(nullptr, 1, 3);
    // Has no row in the table below: the test only asks that the call returns.
    CControlSetting::Set_Check_Box_State(nullptr, 1);

    // The texts are compared to the letter, so the two spaces in the skin label row and the longer
    // text of the icon row are part of what is expected.
    const struct
    {
        const char* method;
        const char* text;
    } expected[] = {
        {"CControlSetting::Set_Btn_Style", "> invalid parameters."},
        {"CControlSetting::Set_Check_Box_Text", "> invalid parameters."},
        {"CControlSetting::Set_Label_Text", "> invalid parameters."},
        {"CControlSetting::Set_SkinLabel_Text", ">  invalid parameters."},
        {"CControlSetting::Set_Label_Pixmap", "> invalid parameters."},
        {"CControlSetting::Set_Change_Btn_Style", "> invalid parameters."},
        {"CControlSetting::Set_Change_Btn_Style_Pixmap", "> invalid parameters."},
        {"CControlSetting::Set_Change_Btn_Icon_Style", "> p_btn_icon == NULL invalid parameters."},
    };
    for (const auto& e : expected) {
        const QStringList lines = LogLinesWith(e.method, e.text);
        // Stops here on a wrong count, because the next lines read the first element.
        ASSERT_EQ(lines.size(), 1) << e.method;
        EXPECT_TRUE(lines[0].contains("[ERROR]"));
        EXPECT_TRUE(lines[0].endsWith(e.text)) << lines[0].toStdString();
    }
}

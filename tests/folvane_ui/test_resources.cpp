// The embedded bundles: every picture the widgets load, at the size they cut
// it to, and the three string tables with the picker's twelve ids.
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QMovie>
#include <QPixmap>
#include <gtest/gtest.h>

#include "base_ui/tools/ztstringpool.h"

namespace {

// The size is that of the whole file, with all state slices side by side: btn_blue.png is 280 wide
// because it holds four slices of 70.
struct Picture
{
    const char* name;
    int width;
    int height;
};

// Strips: 4 x 70 x 26, 3 x 30 x 30, 3 x 40 x 40, six 14 x 14 check boxes.
const Picture kPictures[] = {
    {"pix_shrink.png", 10, 10},     {"pix_open.png", 10, 10},      {"checBox_select.png", 13, 13},
    {"checBox_normal.png", 13, 13}, {"pix_relation.png", 13, 13},  {"pix_custom_file.png", 16, 16},
    {"pix_custom_dir.png", 16, 12}, {"pix_share_dir.png", 16, 12}, {"btn_close.png", 90, 30},
    {"btn_blue.png", 280, 26},      {"btn_red.png", 280, 26},      {"pix_checkbox_bg.png", 84, 14},
    {"pix_btn_close.png", 120, 40}, {"pix_warn.png", 42, 42},
};

// Reads one table into a map from id to text and reports through hasMark whether the file starts
// with a UTF-8 byte order mark. The checks are EXPECT ones because GoogleTest's ASSERT macros
// can't be used in a function that returns a value; after a failure it returns whatever it could
// read.
QMap<int, QString> readTable(const QString& path, bool* hasMark)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    *hasMark = bytes.startsWith("\xEF\xBB\xBF");
    QDomDocument document;
    QString error;
    EXPECT_TRUE(document.setContent(bytes, false, &error)) << error.toStdString();
    EXPECT_EQ(document.documentElement().tagName(), "string");
    QMap<int, QString> entries;
    // Walking by elements skips comments and white space between the entries.
    for (QDomElement s = document.documentElement().firstChildElement(); !s.isNull();
         s = s.nextSiblingElement()) {
        EXPECT_EQ(s.tagName(), "s");
        // Checked separately because attribute() returns an empty string for a missing attribute
        // too, so the next check alone would not notice its absence.
        EXPECT_TRUE(s.hasAttribute("object"));
        EXPECT_TRUE(s.attribute("object").isEmpty());
        // A repeated id replaces the earlier entry and an id that is no number becomes 0, so the
        // caller's checks on count and ids are what reveal such mistakes.
        entries.insert(s.attribute("id").toInt(), s.text());
    }
    return entries;
}

} // namespace

TEST(Resources, EveryPictureAtItsSizeUnderBothSpellings)
{
    for (const Picture& picture : kPictures) {
        // Both spellings of the resource path have to reach the same picture, so code using either
        // one keeps working.
        for (const QString prefix : {":/image/", "://image/"}) {
            const QPixmap pixmap(prefix + picture.name);
            ASSERT_FALSE(pixmap.isNull()) << (prefix + picture.name).toStdString();
            EXPECT_EQ(pixmap.size(), QSize(picture.width, picture.height)) << picture.name;
        }
    }
}

TEST(Resources, PicturesAreNotBlank)
{
    // Each state slice of a strip shows something.
    const std::pair<const char*, int> strips[] = {{"btn_blue.png", 4},        {"btn_red.png", 4},
                                                  {"btn_close.png", 3},       {"pix_btn_close.png", 3},
                                                  {"pix_checkbox_bg.png", 6}, {"pix_custom_dir.png", 1}};
    for (const auto& strip : strips) {
        // A common 32-bit format gives each pixel an alpha value; a picture without transparency
        // counts as fully opaque.
        const QImage image = QImage(QString(":/image/") + strip.first).convertToFormat(QImage::Format_ARGB32);
        // For pix_checkbox_bg.png this is 84 / 6 = 14, so slice 1 covers columns 14 to 27.
        const int slice = image.width() / strip.second;
        for (int k = 0; k < strip.second; ++k) {
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = k * slice; x < (k + 1) * slice; ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            // Counting per slice catches a strip with one empty state, which a count over the
            // whole picture would hide.
            EXPECT_GT(opaque, 10) << strip.first << " slice " << k;
        }
    }
}

TEST(Resources, LoadingAnimationIsAnAnimated16PixelGif)
{
    QMovie movie("://image/pix_loading.gif");
    ASSERT_TRUE(movie.isValid());
    EXPECT_GT(movie.frameCount(), 1);
    // The frame has to be loaded before its image and its delay can be asked for.
    ASSERT_TRUE(movie.jumpToFrame(0));
    EXPECT_EQ(movie.currentImage().size(), QSize(16, 16));
    EXPECT_GT(movie.nextFrameDelay(), 0);
}

TEST(Resources, ThreeStringTablesWithTheTwelveIds)
{
    // The position in a list gives the id: text i belongs to 970524 + i, so the Desktop text at
    // index 5 is 970529. Reordering a list would compare texts with the wrong ids.
    const QMap<QString, QStringList> texts = {
        {"Chinese",
         {"指定位置扫描", "显示隐藏项", "确定", "取消", "Folvane", "桌面", "正在加载目录，请稍后重试",
          "提示"}},
        {"TradChinese",
         {"指定位置掃描", "顯示隱藏項", "確定", "取消", "Folvane", "桌面", "正在加載目錄，請稍後重試",
          "提示"}},
        {"English",
         {"Scan at specified location", "Show hidden items", "OK", "Cancel", "Folvane", "Desktop",
          "Loading directory, please try again later", "Hint"}},
    };
    // One list serves all three languages, since the colours must not differ between the tables.
    const QStringList colours = {"#1a264b", "#22305b", "#0b1a34", "#14152c"};
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        for (const QString prefix : {":/configs/", "://configs/"}) {
            bool hasMark = false;
            const QMap<int, QString> entries =
                readTable(prefix + it.key() + "/xml-folvane-text.xml", &hasMark);
            EXPECT_TRUE(hasMark) << it.key().toStdString();
            // Eight texts and four colours make exactly twelve, so an additional id fails here
            // even though the loops below would not look at it.
            ASSERT_EQ(entries.size(), 12) << it.key().toStdString();
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(entries.value(970524 + i), it.value()[i])
                    << it.key().toStdString() << " " << 970524 + i;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(entries.value(970600 + i), colours[i])
                    << it.key().toStdString() << " " << 970600 + i;
        }
    }
}

// The shipped tables pass the string pool's checks as they are.
TEST(Resources, TheStringTablesLoadThroughTheStringPool)
{
    for (const char* language : {"Chinese", "TradChinese", "English"}) {
        // The language is added to the message because the path is built in a loop and the result
        // alone would not tell which table failed.
        EXPECT_EQ(CZtStringPool::LoadXml(QString("://configs/%1/xml-folvane-text.xml").arg(language)), 0)
            << language;
    }
}

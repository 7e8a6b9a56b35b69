// Text cut by pixel width, the UI font family and the locale codec.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTextCodec>
#include <gtest/gtest.h>

#include "base_ui/utils/commonutils.h"

namespace {

const char* const kMonoFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A monospaced font whose every ASCII letter advances by the same whole number of pixels.
class TextLayout : public ::testing::Test
{
protected:
    // Prepares a font in which the width of a text is the number of its letters times one advance,
    // so the tables can count in characters. Without the font file the tests are skipped, not
    // failed.
    void SetUp() override
    {
        // Static, so the font is registered once for the process and not again for each test. A
        // failed registration gives a negative id.
        static const int id = QFontDatabase::addApplicationFont(kMonoFontFile);
        if (id < 0) {
            GTEST_SKIP() << "test font " << kMonoFontFile << " is not installed";
        }
        QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
        font.setPixelSize(10);
        // Full hinting and no kerning keep the advances whole and independent of the neighbouring
        // letters; the two sums below check this.
        font.setHintingPreference(QFont::PreferFullHinting);
        font.setKerning(false);
        m_metrics = std::make_unique<QFontMetrics>(font);
        m_advance = m_metrics->horizontalAdvance('a');
        // A first width of 10 pixels or less is replaced by the line width. From an advance of 4
        // on, three characters take at least 12 pixels, so the table's first width of 3 characters
        // stays above that bound.
        ASSERT_GT(m_advance, 3);
        ASSERT_EQ(m_metrics->horizontalAdvance(QString(40, 'a')), 40 * m_advance);
        ASSERT_EQ(m_metrics->horizontalAdvance("abcdefghij"), 10 * m_advance);
    }

    const QFontMetrics& metrics() const { return *m_metrics; }
    int px(int characters) const { return characters * m_advance; }

    // Held by pointer because QFontMetrics cannot be made without a font, which is known only in
    // SetUp.
    std::unique_ptr<QFontMetrics> m_metrics;
    int m_advance = 0;
};

} // namespace

// A line is closed by the character with which it reaches its limit, and what is left over forms
// the last line. With an advance of 6, a first width of 18 closes "abc", a line width of 24 closes
// "defg", and "hij" remains. For an empty text a first width of 0 gives one empty line, but -1
// gives none.
TEST_F(TextLayout, LabelLinesTable)
{
    struct Case
    {
        const char* name;
        QString text;
        int firstWidth; // in characters unless raw
        int width;
        // Needed for zero, negative and fixed pixel widths, where a multiple of the advance would
        // not hit the intended value.
        bool raw; // widths taken as pixels
        QStringList expected;
    };
    const Case cases[] = {
        {"fits the first line", "abcde", 5, 3, false, {"abcde"}},
        {"first line, then the line width", "abcdefghij", 3, 4, false, {"abc", "defg", "hij"}},
        {"a cut falls on the last character", "abcdefgh", 4, 4, false, {"abcd", "efgh"}},
        {"first width 10 or less uses the line width", "abcdefgh", 0, 3, false, {"abc", "def", "gh"}},
        {"first width 0, text fits the line width", "abc", 0, 100, true, {"abc"}},
        {"first width 0, empty text", "", 0, 100, true, {""}},
        {"first width -1, empty text", "", -1, 100, true, {}},
        {"negative line width: one character a line", "abc", -1, -5, true, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        const int first = c.raw ? c.firstWidth : px(c.firstWidth);
        const int width = c.raw ? c.width : px(c.width);
        EXPECT_EQ(CommonUtils::getLabelLines(c.text, first, width, metrics()), c.expected) << c.name;
    }
    // A limit between two characters: the piece keeps the character that reaches it.
    const int limit = px(2) + m_advance / 2;
    // With an advance of 6 the limit is 15: "ab" measures 12 and falls short, "abc" measures 18
    // and closes the line.
    EXPECT_EQ(CommonUtils::getLabelLines("abcdefg", limit, limit, metrics()),
              QStringList({"abc", "def", "g"}));
}

TEST_F(TextLayout, LabelLinesFirstLineThenAllTheRest)
{
    // About 250 pixels with a first line of 100 and lines of 300.
    const QString text(250 / m_advance, 'x');
    // With an advance of 6 the text has 41 letters and measures 246 pixels. The first line takes
    // 17 letters, 102 pixels, and the other 24 fit into the second.
    const QStringList lines = CommonUtils::getLabelLines(text, 100, 300, metrics());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_GE(metrics().horizontalAdvance(lines[0]), 100);
    EXPECT_LT(metrics().horizontalAdvance(lines[0].chopped(1)), 100);
    EXPECT_EQ(lines[0] + lines[1], text);
}

// The separator follows each cut piece, even the last one if it reaches the width: "abcdef" at 3
// gives "abc|def|". A text that fits as a whole gets none, and neither does a narrower rest.
TEST_F(TextLayout, WrappedTextTable)
{
    struct Case
    {
        const char* name;
        QString text;
        int width; // characters
        QString expected;
    };
    const Case cases[] = {
        {"fits", "abc", 3, "abc"},
        {"twice as wide: both halves end with the separator", "abcdef", 3, "abc|def|"},
        {"a narrower rest has no separator", "abcdefg", 3, "abc|def|g"},
        {"empty text", "", 3, ""},
        {"width 0: every character is cut", "ab", 0, "a|b|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            CommonUtils::getWrappedText(c.text, static_cast<std::uint32_t>(px(c.width)), metrics(), "|"),
            c.expected)
            << c.name;
    }
    EXPECT_EQ(CommonUtils::getWrappedText("abcd", px(2), metrics(), "<br>"), QString("ab<br>cd<br>"));
}

// Whatever the font: every line but the last is the shortest piece that reaches its
// limit, and the lines put together give the text back.
TEST(TextLayoutAnyFont, LinesAreTheShortestPiecesThatReachTheLimit)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString text =
        QString::fromUtf8("Mixed widths: WWW iii \xE4\xB8\xAD\xE6\x96\x87 and more text to cut.");
    // Above 10 pixels, so the first line keeps its own limit and is not given the line width.
    const int first = 60;
    const int width = 45;
    const QStringList lines = CommonUtils::getLabelLines(text, first, width, metrics);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), text);
    // The last line is left out because it holds whatever remains and may be narrower than its
    // limit.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const int limit = (i == 0) ? first : width;
        EXPECT_GE(metrics.horizontalAdvance(lines[i]), limit) << i;
        // Without its last character the line falls below the limit, so no shorter piece would
        // have reached it.
        EXPECT_LT(metrics.horizontalAdvance(lines[i].chopped(1)), limit) << i;
    }
}

TEST(FontFamily, FirstInstalledPreferredFamilyElseTheDefault)
{
    // The expected family is worked out from the fonts of the machine at hand, so the test holds
    // whichever of them are installed.
    const QStringList installed = QFontDatabase().families();
    const QStringList preferred = {"Microsoft YaHei UI",
                                   QString::fromUtf8("\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91"),
                                   QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93")};
    QString expected = QFont().defaultFamily();
    for (const QString& family : preferred) {
        if (installed.contains(family)) {
            expected = family;
            // The list is in order of preference, so the search stops at the first family found.
            break;
        }
    }
    EXPECT_EQ(CommonUtils::getFontFamily(), expected);
    EXPECT_FALSE(CommonUtils::getFontFamily().isEmpty());
}

TEST(LocaleCodec, SwitchesAndFallsBackToTheSystemDefault)
{
    // An unknown name selects the system default. This comes first to learn what that default is
    // on this machine, as the comparison at the end needs it.
    CommonUtils::setCodecForLocale("no-such-codec");
    const QByteArray systemDefault = QTextCodec::codecForLocale()->name();

    CommonUtils::setCodecForLocale("ISO-8859-1");
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("ISO-8859-1"));
    // Shows that the switch reaches the conversion of local text: in this codec the byte E9 is the
    // character with the same number.
    EXPECT_EQ(QString::fromLocal8Bit("\xE9"), QString(QChar(0xE9)));

    CommonUtils::setCodecForLocale("GBK");
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), QByteArray("GBK"));

    // GBK was set just before, so the fallback has something to undo. The codec belongs to the
    // whole process, and this call also leaves the default in place for later tests.
    CommonUtils::setCodecForLocale("no-such-codec");
    EXPECT_EQ(QTextCodec::codecForLocale()->name(), systemDefault);
}

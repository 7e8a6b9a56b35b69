// The row widget: layout by depth and check mode, what a press or double
// click on each place reports, tool tips of wide rows, icons and the loading
// animation.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/rowmeasure.h"
#include "folvane_ui/treenode.h"

namespace {

// The path lies in a folder that is not expected to exist, so a row gets no icon from the disk
// unless a test sets a real path. Fields not set here keep the defaults of TreeNode.
TreeNode makeNode(ENUM_NODE_TYPE type, int depth, const QString& name = QStringLiteral("name"))
{
    TreeNode node;
    node.eType = type;
    node.nDepth = depth;
    node.strName = name;
    node.strPath = QStringLiteral("/nowhere/") + name;
    return node;
}

void press(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends only the double-click event. A real double click also brings a press before it, so what a
// test logs here comes from the double-click handling alone.
void doubleClick(QWidget* widget, QPoint pos)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A move with no button held, which Qt delivers to a real widget only when mouse tracking is on.
void hover(QWidget* widget, QPoint pos)
{
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A hidden tool tip fades out on a timer before it is gone.
bool toolTipGone()
{
    // Waits at most 3000 ms in steps of 20. qWait runs the event loop, without which the fade-out
    // timer could not fire.
    for (int waited = 0; waited < 3000 && QToolTip::isVisible(); waited += 20) {
        QTest::qWait(20);
    }
    return !QToolTip::isVisible();
}

// Records the row's signals in the order they come.
struct SignalLog
{
    // The lambdas capture this, so a log must stay at its address while its row can still emit.
    explicit SignalLog(CFolvaneItem& item)
    {
        QObject::connect(&item, &CFolvaneItem::sig_currentPath, [this](bool open, int row, int index) {
            // Booleans are written as 1 or 0: \"path 1 9 3\" means opened, row 9, index 3.
            entries.push_back(QStringLiteral("path %1 %2 %3").arg(open).arg(row).arg(index));
        });
        QObject::connect(&item, &CFolvaneItem::sig_setCheck, [this](bool checked, int row) {
            entries.push_back(QStringLiteral("check %1 %2").arg(checked).arg(row));
        });
        QObject::connect(&item, &CFolvaneItem::sig_singlePath,
                         [this](int row) { entries.push_back(QStringLiteral("single %1").arg(row)); });
    }
    QStringList entries;
};

TEST(FolvaneItem, FreshRowLayout)
{
    CFolvaneItem item;
    EXPECT_EQ(item.size(), QSize(485, 22));
    // At depth 0 the parts follow each other from x = 23: the check box 19 further at 42, the icon
    // 17 after that at 59 and the name 21 after that at 80.
    EXPECT_EQ(item.expandRect(), QRect(23, 6, 11, 11));
    EXPECT_EQ(item.checkRect(), QRect(42, 5, 13, 13));
    EXPECT_EQ(item.iconRect(), QRect(59, 4, 16, 16));
    EXPECT_EQ(item.textRect(), QRect(80, 4, 410, 18));
    // Without tracking, moves with no button held would not arrive and hovering could not bring up
    // a tool tip.
    EXPECT_TRUE(item.hasMouseTracking());
}

TEST(FolvaneItem, LayoutByDepthAndCheckMode)
{
    struct Case
    {
        int multiSelect, checkMode;
        ENUM_NODE_TYPE type;
        int expanderX, checkX, iconX;
    };
    // Depth 2: x0 = 23 + 2 x 21 = 65.
    const Case cases[] = {
        {1, CHECK_ALL, NODE_DIR, 65, 84, 101},
        {1, CHECK_FILE_ONLY, NODE_DIR, 65, 84, 84},   // no check-box place
        {1, CHECK_FILE_ONLY, NODE_FILE, 65, 84, 101}, // a file keeps its place
        {1, CHECK_DIR_ONLY, NODE_FILE, 65, 84, 101},  // an empty place
        {0, CHECK_ALL, NODE_DIR, 65, 84, 84},         // single selection: no boxes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiSelect << "/" << c.checkMode << "/" << c.type);
        CFolvaneItem item;
        item.setMultiSelect(c.multiSelect);
        item.setCheckMode(c.checkMode);
        TreeNode node = makeNode(c.type, 2);
        item.setNode(&node, 4);
        EXPECT_EQ(item.expandRect(), QRect(c.expanderX, 6, 11, 11));
        EXPECT_EQ(item.checkRect(), QRect(c.checkX, 5, 13, 13));
        EXPECT_EQ(item.iconRect(), QRect(c.iconX, 4, 16, 16));
        const int textWidth = folvane::paintedWidth(CFolvaneItem::rowFont(), node.strName);
        EXPECT_EQ(item.textRect(), QRect(c.iconX + 21, 4, textWidth + (c.multiSelect == 1 ? 5 : 0), 18));
    }
}

TEST(FolvaneItem, BindingCopiesTheNode)
{
    CFolvaneItem item;
    // The index belongs to the widget and is set apart from the row: binding sets row 12 and
    // leaves index 7 alone.
    item.setIndex(7);
    TreeNode node = makeNode(NODE_DIR, 1);
    node.bChecked = true;
    node.bExpanded = true;
    item.setNode(&node, 12);
    EXPECT_EQ(item.row(), 12);
    EXPECT_EQ(item.index(), 7);
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(item.isExpanded());
    // The states are 0 for unchecked, 1 for checked and 2 for partial.
    EXPECT_EQ(item.checkState(), 1);
    EXPECT_EQ(item.text(), node.strName);
    node.bPartial = true; // partial wins over checked
    // After each change the node is bound again before the row is asked for its state.
    item.setNode(&node, 12);
    EXPECT_EQ(item.checkState(), 2);
    node.bChecked = false;
    node.bPartial = false;
    item.setNode(&node, 12);
    EXPECT_EQ(item.checkState(), 0);
}

TEST(FolvaneItem, ExpanderReportsOnlyForFolders)
{
    for (ENUM_NODE_TYPE type : {NODE_DIR, NODE_FILE, NODE_EMPTY_DIR, NODE_NET_DRIVE, NODE_UNSET}) {
        SCOPED_TRACE(type);
        CFolvaneItem item;
        item.setIndex(3);
        item.setCheckMode(CHECK_ALL);
        // The node starts closed, so the first report for a folder must be an opening one.
        TreeNode node = makeNode(type, 1);
        item.setNode(&node, 9);
        SignalLog log(item);
        press(&item, item.expandRect().center());
        // A double click on the name or on the icon does the same as a press on the expander. It
        // adds no check or single entry, as the expected lists show.
        doubleClick(&item, item.textRect().center());
        doubleClick(&item, item.iconRect().center());
        if (type == NODE_DIR) {
            // Two double clicks after the press: open, closed, open again.
            EXPECT_EQ(log.entries, QStringList({"path 1 9 3", "path 0 9 3", "path 1 9 3"}));
        } else {
            EXPECT_TRUE(log.entries.isEmpty()) << log.entries.join(", ").toStdString();
        }
    }
}

TEST(FolvaneItem, PressesByPartAndMode)
{
    struct Case
    {
        int multiSelect, checkMode;
        ENUM_NODE_TYPE type;
        const char* spot;
        QStringList expected;
    };
    // A press on the name or icon first toggles the mark, where the mode allows one, and then
    // selects the row; the order of the entries is part of the test. A refused mark does not stop
    // the selection. In the case of a folder with CHECK_FILE_ONLY the icon stands where the check
    // box would be: its centre, (49, 11), also lies inside checkRect, yet only \"single 5\" may
    // come.
    const Case cases[] = {
        {1, CHECK_ALL, NODE_FILE, "check", {"check 1 5"}},
        {1, CHECK_ALL, NODE_FILE, "icon", {"check 1 5", "single 5"}},
        {1, CHECK_ALL, NODE_FILE, "text", {"check 1 5", "single 5"}},
        {1, CHECK_ALL, NODE_FILE, "blank", {}},
        {1, CHECK_DIR_ONLY, NODE_FILE, "check", {}}, // empty place, refused mark
        {1, CHECK_DIR_ONLY, NODE_FILE, "text", {"single 5"}},
        {1, CHECK_DIR_ONLY, NODE_NET_DRIVE, "check", {"check 1 5"}},
        {1, CHECK_FILE_ONLY, NODE_DIR, "text", {"single 5"}},
        {1, CHECK_FILE_ONLY, NODE_DIR, "icon", {"single 5"}},
        {0, CHECK_ALL, NODE_DIR, "text", {"single 5"}}, // single selection only selects
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.multiSelect << "/" << c.checkMode << "/" << c.type << "/" << c.spot);
        CFolvaneItem item;
        item.setMultiSelect(c.multiSelect);
        item.setCheckMode(c.checkMode);
        TreeNode node = makeNode(c.type, 0);
        item.setNode(&node, 5);
        SignalLog log(item);
        const QString spot = QString::fromLatin1(c.spot);
        // The spots are taken from the bound row's own rectangles, so they follow the layout of
        // each mode. (3, 11) lies left of the expander at x = 23 and hits no part.
        const QPoint pos = spot == "check"  ? item.checkRect().center()
                           : spot == "icon" ? item.iconRect().center()
                           : spot == "text" ? item.textRect().center()
                                            : QPoint(3, 11);
        press(&item, pos);
        EXPECT_EQ(log.entries, c.expected) << log.entries.join(", ").toStdString();
    }
}

TEST(FolvaneItem, CheckToggleFromEachState)
{
    CFolvaneItem item;
    item.setCheckMode(CHECK_ALL);
    TreeNode node = makeNode(NODE_DIR, 0);
    // Only the partial flag is set, so the first press has to clear it as well as set the mark.
    node.bPartial = true;
    item.setNode(&node, 2);
    SignalLog log(item);
    press(&item, item.checkRect().center()); // partial becomes checked
    EXPECT_EQ(item.checkState(), 1);
    press(&item, item.checkRect().center(), Qt::RightButton); // any button
    EXPECT_EQ(item.checkState(), 0);
    EXPECT_EQ(log.entries, QStringList({"check 1 2", "check 0 2"}));

    item.setCheckMode(7); // no such mode: nothing may be checked
    press(&item, item.checkRect().center());
    // Still the two entries from before, so the refused press added nothing.
    EXPECT_EQ(log.entries.size(), 2);
}

TEST(FolvaneItem, DisabledRowIgnoresPressesButKeepsToolTip)
{
    CFolvaneItem item;
    item.setCheckMode(CHECK_ALL);
    TreeNode node = makeNode(NODE_DIR, 0, QStringLiteral("a long name"));
    // One more than the row's 485 pixels, which is what makes the row wide enough for a tool tip.
    node.nRowWidth = 486;
    item.setNode(&node, 1);
    item.setItemDisabled(true);
    SignalLog log(item);
    press(&item, item.expandRect().center());
    press(&item, item.checkRect().center());
    press(&item, item.textRect().center());
    doubleClick(&item, item.textRect().center());
    EXPECT_TRUE(log.entries.isEmpty());
    item.show();
    hover(&item, item.textRect().center());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("a long name")));
    // The tool tip is shared by the whole application, so it is taken away here lest the next test
    // read its text.
    QToolTip::hideText();
    EXPECT_TRUE(toolTipGone());
}

TEST(FolvaneItem, ToolTipOnlyForWideRowsAndNeverRichText)
{
    CFolvaneItem item;
    item.show();
    TreeNode node = makeNode(NODE_FILE, 0, QStringLiteral("<b>bold</b> & co"));
    // Exactly 485 still fits; the row counts as wide from 486 on.
    node.nRowWidth = 485;
    item.setNode(&node, 0);
    EXPECT_FALSE(item.isWide());
    hover(&item, item.textRect().center());
    EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("bold")));

    node.nRowWidth = 486;
    item.setNode(&node, 0);
    EXPECT_TRUE(item.isWide());
    hover(&item, item.textRect().center());
    const QString tip = QToolTip::text();
    // Qt guesses whether a tool tip is rich text. With the markup escaped, the name is shown
    // letter by letter instead of in bold.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt; &amp; co"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    EXPECT_TRUE(QToolTip::isVisible());
    // (2, 2) lies left of and above the name, which starts at (80, 4), so the move must hide the
    // tip.
    hover(&item, QPoint(2, 2)); // off the name
    EXPECT_TRUE(toolTipGone());
}

TEST(FolvaneItem, RowWidthByModeAndDepth)
{
    QFont font = QApplication::font();
    const QString name = QStringLiteral("some folder name");
    const int t = folvane::paintedWidth(font, name);
    ASSERT_LT(t, 300);
    struct Case
    {
        int multiSelect, checkMode;
        ENUM_NODE_TYPE type;
        int fixed;
    };
    const Case cases[] = {
        {1, CHECK_ALL, NODE_DIR, 85},        {1, CHECK_DIR_ONLY, NODE_FILE, 85},
        {1, CHECK_FILE_ONLY, NODE_FILE, 85}, {1, CHECK_FILE_ONLY, NODE_DIR, 68},
        {0, CHECK_ALL, NODE_FILE, 68},       {2, CHECK_ALL, NODE_DIR, 68},
    };
    for (const Case& c : cases) {
        for (int depth : {0, 15, 30}) {
            SCOPED_TRACE(testing::Message()
                         << c.multiSelect << "/" << c.checkMode << "/" << c.type << "/" << depth);
            TreeNode node = makeNode(c.type, depth, name);
            EXPECT_EQ(CFolvaneItem::calcRowWidth(&node, c.multiSelect, c.checkMode, font),
                      std::max(485, 21 * depth + c.fixed + t));
        }
    }
    // A narrow name stays at the floor until the depth pushes it out.
    TreeNode shallow = makeNode(NODE_DIR, 0, QStringLiteral("x"));
    EXPECT_EQ(CFolvaneItem::calcRowWidth(&shallow, 1, CHECK_ALL, font), 485);
}

TEST(FolvaneItem, IconLookedUpOncePerNodeForExistingPathsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CFolvaneItem item;
    TreeNode existing = makeNode(NODE_DIR, 0);
    existing.strPath = dir.path();
    item.setNode(&existing, 0);
    // The flag and the pixmap are stored in the node itself, so the result outlives the binding
    // and serves the next row that shows this node.
    EXPECT_TRUE(existing.bIconLooked);
    EXPECT_FALSE(existing.pixIcon.isNull());
    // Once looked up, the node's icon is kept even when the folder goes away.
    const qint64 key = existing.pixIcon.cacheKey();
    // With the folder gone, a second lookup could not find it, so an unchanged cache key means
    // that the stored pixmap was used.
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    item.setNode(&existing, 0);
    EXPECT_EQ(existing.pixIcon.cacheKey(), key);

    TreeNode missing = makeNode(NODE_FILE, 0);
    item.setNode(&missing, 0);
    // A failed lookup is recorded as well, so a missing path is not tried again at every binding.
    EXPECT_TRUE(missing.bIconLooked);
    EXPECT_TRUE(missing.pixIcon.isNull()); // the row falls back to its own picture

    TreeNode computer = makeNode(NODE_DIR, 0);
    computer.nIconKind = 0;
    item.setNode(&computer, 0);
    // With icon kind 0 the disk is not asked at all, so the flag stays false even after binding.
    EXPECT_FALSE(computer.bIconLooked);
}

TEST(FolvaneItem, SelectedRowPaintsTheHighlightBehindTheName)
{
    CFolvaneItem item;
    TreeNode node = makeNode(NODE_FILE, 0, QStringLiteral("MMMM"));
    item.setNode(&node, 0);
    // Above the glyphs, inside the highlight.
    const QPoint spot = item.textRect().topLeft() + QPoint(1, 1);
    QImage plain(item.size(), QImage::Format_RGB32);
    // The unselected row is painted first, to show that the sampled point is plain background
    // until the selection colours it.
    item.render(&plain);
    EXPECT_EQ(QColor(plain.pixel(spot)), QColor("#22305b"));
    item.setSelected(true);
    QImage selected(item.size(), QImage::Format_RGB32);
    item.render(&selected);
    EXPECT_EQ(QColor(selected.pixel(spot)), QColor("#0086f9"));
}

// The rows of an image in which anything differs from the background.
int inkedRows(const QImage& image, const QColor& background)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) != background) {
                ++rows;
                // One differing pixel is enough; going on would count the same row again.
                break;
            }
        }
    }
    return rows;
}

// Each kind of break has a mark of its own that the row font draws: no
// missing-glyph box (the control pictures are in none of the installed fonts),
// and a mark of plain letters where the font has none of the signs.
TEST(FolvaneItem, BreakMarksAreDistinctAndDrawnByTheFont)
{
    const QFontMetrics metrics(CFolvaneItem::rowFont());
    const folvane::BreakMarks fontMarks(CFolvaneItem::rowFont());
    const folvane::BreakMarks letters;
    for (const folvane::BreakMarks* marks : {&fontMarks, &letters}) {
        QSet<QString> seen;
        for (int kind = 0; kind < folvane::BreakMarks::kKinds; ++kind) {
            const QString mark = marks->markOf(kind);
            SCOPED_TRACE(mark.toStdString());
            ASSERT_FALSE(mark.isEmpty());
            EXPECT_FALSE(seen.contains(mark));
            seen.insert(mark);
            for (const QChar c : mark) {
                EXPECT_TRUE(metrics.inFontUcs4(c.unicode()));
                EXPECT_FALSE(folvane::BreakMarks::holdsBreak(QString(c)));
            }
        }
    }
    // Where the font has the control picture it is the mark; where not, never.
    EXPECT_EQ(fontMarks.markOf(0) == QStringLiteral("\u240A"), metrics.inFontUcs4(0x240A));
    EXPECT_EQ(letters.markOf(0), QStringLiteral("<LF>"));
}

// A name that holds a line break is painted on one line, each break as the mark
// of its kind, and measured as painted; the node keeps the real name.
TEST(FolvaneItem, LineBreaksInANamePaintAsMarksOnOneLine)
{
    const folvane::BreakMarks marks(CFolvaneItem::rowFont());
    const auto mark = [&marks](QChar c) {
        for (int kind = 0; kind < folvane::BreakMarks::kKinds; ++kind) {
            if (folvane::BreakMarks::breakOf(kind) == c) {
                return marks.markOf(kind);
            }
        }
        ADD_FAILURE() << "no break kind";
        return QString();
    };
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("first\nsecond"), "first" + mark('\n') + "second"},
        {QStringLiteral("first\rsecond"), "first" + mark('\r') + "second"},
        {QStringLiteral("dos\r\nline"), "dos" + mark('\r') + mark('\n') + "line"},
        {QStringLiteral("tab\vfeed\f"), "tab" + mark('\v') + "feed" + mark('\f')},
        {QStringLiteral("line\u2028para\u2029next\u0085"),
         "line" + mark(QChar(0x2028)) + "para" + mark(QChar(0x2029)) + "next" + mark(QChar(0x85))},
        {QStringLiteral("\nMM\n"), mark('\n') + "MM" + mark('\n')},
    };
    const QColor background("#22305b");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        CFolvaneItem item;
        item.resize(900, 22);
        TreeNode node = makeNode(NODE_FILE, 0, c.first);
        item.setNode(&node, 0);
        EXPECT_EQ(node.strName, c.first);
        EXPECT_EQ(item.text(), c.second);
        QImage painted(item.size(), QImage::Format_RGB32);
        item.render(&painted);

        CFolvaneItem marked;
        marked.resize(900, 22);
        TreeNode shown = makeNode(NODE_FILE, 0, c.second);
        marked.setNode(&shown, 0);
        QImage expected(marked.size(), QImage::Format_RGB32);
        marked.render(&expected);
        EXPECT_TRUE(painted == expected);
        EXPECT_EQ(item.textRect(), marked.textRect());

        // The name alone: one line of text inside its rectangle.
        const QImage name = painted.copy(item.textRect());
        EXPECT_GT(inkedRows(name, background), 0);
        EXPECT_LE(inkedRows(name, background), QFontMetrics(CFolvaneItem::rowFont()).height());
        EXPECT_EQ(CFolvaneItem::calcRowWidth(&node, 1, CHECK_ALL, CFolvaneItem::rowFont()),
                  CFolvaneItem::calcRowWidth(&shown, 1, CHECK_ALL, CFolvaneItem::rowFont()));
    }
}

// The name as a painter draws it unclipped in the row font, on the row's background,
// from x on: what the row must show there.
QImage unclippedName(const CFolvaneItem& item, int x, const QString& name)
{
    QImage image(item.size(), QImage::Format_RGB32);
    image.fill(QColor("#22305b"));
    QPainter painter(&image);
    painter.setFont(CFolvaneItem::rowFont());
    painter.setPen(QColor("#ffffff"));
    painter.drawText(QRect(x, item.textRect().y(), image.width() - x, item.textRect().height()),
                     Qt::AlignVCenter | Qt::AlignLeft, name);
    return image;
}

// The name is painted in the 12-pixel row font whatever font the widget has (a low
// font DPI makes the widget's own font smaller): the row measures it in that font
// and shows it whole, in both layouts.
TEST(FolvaneItem, NamesAreMeasuredInTheFontThatPaintsThem)
{
    const QString longName = QStringLiteral("Wf") + QString(250, QLatin1Char('a')) + QStringLiteral("fW");
    for (const int widgetPixels : {6, 9, 20}) {
        for (const QString& name : {QStringLiteral("Computer"), QStringLiteral("a.TXT"), longName}) {
            for (const int multi : {1, 0}) {
                SCOPED_TRACE(QStringLiteral("%1 px, %2, multi %3")
                                 .arg(widgetPixels)
                                 .arg(name.left(8))
                                 .arg(multi)
                                 .toStdString());
                CFolvaneItem item;
                item.setMultiSelect(multi);
                QFont small = item.font();
                small.setPixelSize(widgetPixels);
                item.setFont(small);
                item.resize(2200, 22);
                TreeNode node = makeNode(NODE_FILE, 1, name);
                item.setNode(&node, 0);
                QImage painted(item.size(), QImage::Format_RGB32);
                item.render(&painted);
                const int x = item.textRect().x();
                const QRect nameArea(x, 0, item.width() - x, item.height());
                EXPECT_TRUE(painted.copy(nameArea) == unclippedName(item, x, name).copy(nameArea));
                // The row's width leaves the whole name inside the row.
                const int width =
                    CFolvaneItem::calcRowWidth(&node, multi, CHECK_ALL, CFolvaneItem::rowFont());
                EXPECT_GE(width, item.textRect().right() + 1);
            }
        }
    }
}

TEST(FolvaneItem, LoadingAnimationBesideTheExpander)
{
    CFolvaneItem item;
    TreeNode node = makeNode(NODE_DIR, 3);
    item.setNode(&node, 0);
    item.show();
    item.showLoading(true);
    ASSERT_TRUE(item.isLoading());
    const QList<QLabel*> labels = item.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // At depth 3 the expander is at 23 + 3 x 21 = 86, so the animation stands at (66, 6).
    EXPECT_EQ(labels[0]->pos(), QPoint(item.expandRect().x() - 20, item.expandRect().y()));
    ASSERT_NE(labels[0]->movie(), nullptr);
    // isValid shows that the picture data was found and can be read; a label with a broken movie
    // would simply stay blank.
    EXPECT_TRUE(labels[0]->movie()->isValid());
    EXPECT_EQ(labels[0]->movie()->state(), QMovie::Running);
    item.showLoading(true); // replaces, never stacks
    // Counted with no event loop in between, so the first label must be gone at once, not through
    // a deferred deletion.
    EXPECT_EQ(item.findChildren<QLabel*>().size(), 1);
    item.showLoading(false);
    EXPECT_FALSE(item.isLoading());
    EXPECT_TRUE(item.findChildren<QLabel*>().isEmpty());
}

} // namespace

// String items, the string pool and its table format, and the string lookups.
// The pool only grows, so each test here uses its own ids.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include "base_ui/tools/controlsetting.h"
#include "base_ui/tools/stringitem.h"
#include "base_ui/tools/ztstringpool.h"
#include "foundation/logstream.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

namespace {

// The log checks use this text to pick out the loader's own lines.
const char* const kMethod = "CZtStringPool::LoadXml";

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Ignores the return value, because the item itself tells the outcome: an unknown id leaves it in
// the state that ExpectEmpty checks.
StringItem Item(int id)
{
    StringItem item;
    CZtStringPool::GetItem(id, item);
    return item;
}

// -1 stands for a position that was not given. It differs from 0, which a location that is no
// number yields.
void ExpectEmpty(const StringItem& item)
{
    EXPECT_TRUE(item.m_strText.empty());
    EXPECT_TRUE(item.m_strObject.empty());
    EXPECT_EQ(item.m_nX, -1);
    EXPECT_EQ(item.m_nY, -1);
}

// Each test gets a new folder, but the pool is static and shared by the whole process. The tests
// keep apart by id range instead, such as 1001 and up, 1101 and up, or 1201 and up.
class StringPoolTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Returns the path so that the call can stand inside LoadXml. It uses EXPECT because ASSERT
    // works only in functions that return void.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.path() + "/" + name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(StringItem, ConstructCopyAssignAndClear)
{
    StringItem empty;
    ExpectEmpty(empty);

    StringItem item;
    item.m_strText = "text";
    item.m_strObject = "object";
    item.m_nX = 3;
    item.m_nY = 4;
    const StringItem copy(item);
    EXPECT_EQ(copy.m_strText, "text");
    EXPECT_EQ(copy.m_strObject, "object");
    EXPECT_EQ(copy.m_nX, 3);
    EXPECT_EQ(copy.m_nY, 4);

    StringItem assigned;
    assigned = item;
    EXPECT_EQ(assigned.m_strObject, "object");
    EXPECT_EQ(assigned.m_nY, 4);
    // The alias makes the object its own source. An assignment that cleared its target before
    // copying would lose "text" here.
    StringItem& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.m_strText, "text");
    EXPECT_EQ(assigned.m_nX, 3);

    // Clearing must lead back to the state of a newly constructed item, positions included.
    assigned.clear();
    ExpectEmpty(assigned);
}

// Before any table is loaded the pool is empty; needs a fresh process.
TEST(StringPoolFresh, LookupsBeforeAndAfterTheFirstLoad)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    StringItem item;
    // The old values show that a failed lookup resets the caller's item rather than leaving it as
    // it was.
    item.m_strText = "stale";
    item.m_nX = 9;
    EXPECT_EQ(CZtStringPool::GetItem(970524, item), -1);
    ExpectEmpty(item);
    EXPECT_EQ(CControlSetting::Get_Text(970524), "");
    EXPECT_EQ(CControlSetting::Get_Str_Object(970524), "");
    // An absent id gives 0, so this result alone cannot tell a missing entry from a stored 0.
    EXPECT_EQ(CControlSetting::Get_Int(970524), 0);
    EXPECT_EQ(CControlSetting::Get_Text_Pos(970524), QPoint(-1, -1));
    // The next line dereferences the pointer, so a null result must end the test here.
    ASSERT_NE(CZtStringPool::PoolMap(), nullptr);
    EXPECT_TRUE(CZtStringPool::PoolMap()->isEmpty());

    // A failed load stores nothing.
    EXPECT_EQ(CZtStringPool::LoadXml("missing.xml"), -1);
    EXPECT_EQ(CZtStringPool::GetItem(1, item), -1);

    ASSERT_TRUE(WriteFile("table.xml", "<string><s id=\"1\" object=\"o\">one</s></string>"));
    EXPECT_EQ(CZtStringPool::LoadXml("table.xml"), 0);
    item.m_strText = "stale";
    // Once the pool has an entry, the lookup returns 0 even for an unknown id. The return value
    // tells an empty pool from a filled one, not whether the id was found; for that a caller must
    // look at the item.
    EXPECT_EQ(CZtStringPool::GetItem(2, item), 0);
    ExpectEmpty(item);
    EXPECT_EQ(CZtStringPool::GetItem(1, item), 0);
    EXPECT_EQ(item.m_strText, "one");
    // Still one entry, so looking up the unknown id 2 did not insert it.
    EXPECT_EQ(CZtStringPool::PoolMap()->size(), 1);
}

// Loads one table in which each id stands for one rule of the format, then checks the ids one by
// one.
TEST_F(StringPoolTest, ParsesTheTableFormat)
{
    // The digits after the closing tags are stray text between entries and must not disturb the
    // parse. The doubled backslashes put a literal backslash, r, backslash, n into the file, not a
    // real line break.
    const QByteArray table = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!-- a comment at the top -->\n"
                             "<string>\n"
                             "  <s id=\"1001\" object=\"lbl_title\" location-x=\"12\" location-y=\"34\">"
                             "\xE9\x80\x89\xE6\x8B\xA9</s>1\n"
                             "  <s id=\"1002\" object=\"a\\r\\nb\">one\\r\\ntwo\\r\\n</s>2\n"
                             "  <!-- between entries -->\n"
                             "  <s id=\"1003\" object=\"\" location-x=\"\" location-y=\"7\">#22305b</s>3\n"
                             "  <s id=\"1004\" location-x=\"abc\">12</s>4\n"
                             "  <s id=\"1005\">outer <i>inner</i> tail</s>\n"
                             "  <other id=\"1006\">not stored</other>\n"
                             "  <S id=\"1007\">wrong case</S>\n"
                             "  <s id=\"-1008\">negative</s>\n"
                             "  <s id=\"1009\">first</s><s id=\"1009\">second</s>\n"
                             "  <group><s id=\"1010\">nested</s></group>\n"
                             "  <s id=\"1011\" object=\"no text\"/>\n"
                             "</string>\n";
    ASSERT_EQ(CZtStringPool::LoadXml(Write("table.xml", table)), 0);

    StringItem item = Item(1001);
    EXPECT_EQ(QString::fromStdString(item.m_strText), U("选择"));
    EXPECT_EQ(item.m_strObject, "lbl_title");
    EXPECT_EQ(item.m_nX, 12);
    EXPECT_EQ(item.m_nY, 34);

    // The line-break rule applies to the text only.
    item = Item(1002);
    EXPECT_EQ(item.m_strText, "one\r\ntwo\r\n");
    EXPECT_EQ(item.m_strObject, "a\\r\\nb");

    // An empty location-x counts as not given and yields -1, while location-y keeps its 7, so the
    // two are handled separately. The text is no number, which Get_Int turns into 0.
    item = Item(1003);
    EXPECT_EQ(item.m_strText, "#22305b");
    EXPECT_EQ(item.m_nX, -1);
    EXPECT_EQ(item.m_nY, 7);
    EXPECT_EQ(CControlSetting::Get_Int(1003), 0);
    EXPECT_EQ(CControlSetting::Get_Text_Pos(1003), QPoint(-1, 7));

    item = Item(1004);
    // A location that is present but no number becomes 0, unlike the absent location-y, which
    // stays -1.
    EXPECT_EQ(item.m_nX, 0);
    EXPECT_EQ(item.m_nY, -1);
    EXPECT_TRUE(item.m_strObject.empty());
    EXPECT_EQ(CControlSetting::Get_Int(1004), 12);

    // Text inside a child element is joined with the text around it.
    EXPECT_EQ(Item(1005).m_strText, "outer inner tail");
    // Only elements named exactly s are stored, so neither "other" nor the capital S counts.
    ExpectEmpty(Item(1006));
    ExpectEmpty(Item(1007));
    EXPECT_EQ(Item(-1008).m_strText, "negative");
    // The map's key is unsigned, so -1008 is kept as 4294966288. GetItem takes the signed id and
    // still finds the entry.
    EXPECT_EQ(CZtStringPool::PoolMap()->value(static_cast<unsigned int>(-1008)).m_strText, "negative");
    // When an id occurs twice, the later entry replaces the earlier one.
    EXPECT_EQ(Item(1009).m_strText, "second");
    // Entries count only directly below the root, so one inside a group is passed over.
    ExpectEmpty(Item(1010));
    item = Item(1011);
    EXPECT_TRUE(item.m_strText.empty());
    // The object name proves that an element without text is stored; its empty text alone would
    // look like an unknown id.
    EXPECT_EQ(item.m_strObject, "no text");

    EXPECT_EQ(CControlSetting::Get_Text(1001), U("选择").toStdString());
    EXPECT_EQ(CControlSetting::Get_Str_Object(1001), "lbl_title");
    EXPECT_EQ(CControlSetting::Get_Text_Pos(1001), QPoint(12, 34));
}

// Loading merges into the pool: 1101 survives the second table, 1102 takes the newer text and 1103
// is added. The root is named t here and string elsewhere, so its name does not matter.
TEST_F(StringPoolTest, LaterTablesAddAndReplaceEntries)
{
    ASSERT_EQ(CZtStringPool::LoadXml(Write("first.xml", "<t><s id=\"1101\">a</s><s id=\"1102\">b</s></t>")),
              0);
    ASSERT_EQ(CZtStringPool::LoadXml(Write("second.xml", "<t><s id=\"1102\">B</s><s id=\"1103\">c</s></t>")),
              0);
    EXPECT_EQ(Item(1101).m_strText, "a");
    EXPECT_EQ(Item(1102).m_strText, "B");
    EXPECT_EQ(Item(1103).m_strText, "c");
    // A table without entries reads fine.
    EXPECT_EQ(CZtStringPool::LoadXml(Write("empty.xml", "<t/>")), 0);
}

// Since a later entry replaces one with the same id, a table can keep only the last of its entries
// without an id.
TEST_F(StringPoolTest, AnEntryWithoutIdIsStoredUnderZero)
{
    ASSERT_EQ(CZtStringPool::LoadXml(Write("noid.xml", "<t><s object=\"zero\">no id</s></t>")), 0);
    EXPECT_EQ(Item(0).m_strText, "no id");
    EXPECT_EQ(Item(0).m_strObject, "zero");
}

// A result of -1 does not mean that the pool is unchanged, because complete entries before the
// error stay stored.
TEST_F(StringPoolTest, BadTablesFailWithoutLosingEarlierEntries)
{
    // Breaks off in the middle: the entries before the break are kept.
    const QByteArray truncated = "<string>\n<s id=\"1201\">kept</s>1\n<s id=\"1202\">also kept</s>2\n"
                                 "<s id=\"1203\">cut of";
    EXPECT_EQ(CZtStringPool::LoadXml(Write("truncated.xml", truncated)), -1);
    EXPECT_EQ(Item(1201).m_strText, "kept");
    EXPECT_EQ(Item(1202).m_strText, "also kept");

    // These inputs fail for different reasons: no root element, no bytes, no name, no such file
    // and, last, a folder in place of a file.
    EXPECT_EQ(CZtStringPool::LoadXml(Write("text.xml", "just some words")), -1);
    EXPECT_EQ(CZtStringPool::LoadXml(Write("empty.xml", "")), -1);
    EXPECT_EQ(CZtStringPool::LoadXml(""), -1);
    EXPECT_EQ(CZtStringPool::LoadXml(m_dir.path() + "/missing.xml"), -1);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.xml"));
    EXPECT_EQ(CZtStringPool::LoadXml(m_dir.path() + "/folder.xml"), -1);

    // Bytes that are not UTF-8 are decoded with replacement characters, not refused.
    const QByteArray gbk =
        "<t><s id=\"1204\">" + QTextCodec::codecForName("GBK")->fromUnicode(U("磐石")) + "</s></t>";
    EXPECT_EQ(CZtStringPool::LoadXml(Write("gbk.xml", gbk)), 0);
    EXPECT_FALSE(Item(1204).m_strText.empty());
    EXPECT_NE(QString::fromStdString(Item(1204).m_strText), U("磐石"));

    // Text after a zero byte is not read.
    EXPECT_EQ(CZtStringPool::LoadXml(Write("zero.xml", QByteArray("<t><s id=\"1205\">z</s></t>\0<junk", 31))),
              0);
    // The 31 bytes written are 25 of table, the zero byte and 5 of "<junk". The explicit length is
    // needed because the array would otherwise end at the zero byte and the file would hold no
    // junk.
    EXPECT_EQ(Item(1205).m_strText, "z");
}

// All steps append to one log, so each count also covers the lines written by the steps before it.
TEST(StringPoolLog, FailuresAreLoggedAtTheirLevels)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    // The text breaks off in the third line, which fixes the row expected in the parse message
    // below.
    ASSERT_TRUE(WriteFile("broken.xml", "<string>\n<s id=\"1\">a</s>\n<s id=\"2\">b"));
    ASSERT_TRUE(QDir().mkdir("folder.xml"));

    // Level 0: nothing is written.
    ZT::LogStream::SetLevel(0);
    EXPECT_EQ(CZtStringPool::LoadXml(""), -1);
    EXPECT_EQ(CZtStringPool::LoadXml("folder.xml"), -1);
    EXPECT_TRUE(LogLinesWith(kMethod, "").isEmpty());

    // Level 1: errors only.
    ZT::LogStream::SetLevel(1);
    EXPECT_EQ(CZtStringPool::LoadXml(""), -1);
    EXPECT_EQ(CZtStringPool::LoadXml("missing.xml"), -1);
    EXPECT_EQ(CZtStringPool::LoadXml("folder.xml"), -1);
    EXPECT_TRUE(LogLinesWith(kMethod, "[TRACE]").isEmpty());
    // Of the three failing calls only the folder is an error. The empty name and the missing file
    // are trace messages, which this level drops.
    EXPECT_EQ(LogLinesWith(kMethod, "[ERROR]").size(), 1);

    ZT::LogStream::SetLevel(3);
    EXPECT_EQ(CZtStringPool::LoadXml(""), -1);
    EXPECT_EQ(CZtStringPool::LoadXml("missing.xml"), -1);
    EXPECT_EQ(CZtStringPool::LoadXml("broken.xml"), -1);

    const QStringList empty = LogLinesWith(kMethod, "file name is empty.");
    // The same call also ran at levels 0 and 1 but left no line there, so exactly one is expected.
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].contains("[TRACE]"));
    const QStringList missing = LogLinesWith(kMethod, "file is not exist.");
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("[TRACE]"));
    // This line comes from the level 1 step; the folder is not loaded again at level 3.
    const QStringList open = LogLinesWith(kMethod, "Open folder.xml failed.");
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0].contains("[ERROR]"));
    const QStringList parse = LogLinesWith(kMethod, "Parse file failed at line row :3 and column : ");
    ASSERT_EQ(parse.size(), 1) << base_ui_test::ReadLogLines().join("\n").toStdString();
    EXPECT_TRUE(parse[0].contains("[ERROR]"));
    // The entry closed before the break is available although the load failed.
    EXPECT_EQ(CControlSetting::Get_Text(1), "a");
}

TEST(ControlSetting, ElideTextKeepsShortTextsAndElidesLongOnes)
{
    QFont font = QApplication::font();
    // The metrics are built from the same font that is passed to Elide_Text, so both measure
    // alike.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);

    EXPECT_EQ(CControlSetting::Elide_Text(font, "Desktop", 400), "Desktop");

    const QString longText = "A rather long folder name that cannot fit into a small row";
    // A third of the full width forces the text to be shortened, whatever font the system
    // supplies.
    const int width = metrics.horizontalAdvance(longText) / 3;
    const QString elided = CControlSetting::Elide_Text(font, longText, width);
    EXPECT_NE(elided, longText);
    EXPECT_TRUE(elided.endsWith(QChar(0x2026))) << elided.toStdString();
    // The limit includes the ellipsis, not just the letters that were kept.
    EXPECT_LE(metrics.horizontalAdvance(elided), width);
    // Without its last character, the ellipsis, the result must be an unchanged beginning of the
    // text, so the cut is at the end and not in the middle.
    EXPECT_TRUE(longText.startsWith(elided.left(elided.size() - 1)));
}

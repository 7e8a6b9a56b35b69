// The pixmap pool: image-description files, entries and lookups.
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

#include "base_ui/tools/pixmapitem.h"
#include "base_ui/tools/ztpixmappool.h"
#include "helpers/fakes.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

namespace {

const char* const kMethod = "CZtPixmapPool::LoadXml";

// Every field differs from its empty value, so a test can tell a cleared item from one that was
// left untouched.
PixmapItem Filled()
{
    PixmapItem item;
    item.m_strText = "t";
    item.m_strObject = "o";
    item.m_strImage = "i";
    item.m_nX = 1;
    item.m_nY = 2;
    return item;
}

// The empty location is -1, not 0, because 0 is a value that an entry can really have.
void ExpectEmpty(const PixmapItem& item)
{
    EXPECT_TRUE(item.m_strText.empty());
    EXPECT_TRUE(item.m_strObject.empty());
    EXPECT_TRUE(item.m_strImage.empty());
    EXPECT_EQ(item.m_nX, -1);
    EXPECT_EQ(item.m_nY, -1);
}

} // namespace

TEST(PixmapItem, DefaultCopyAndClear)
{
    ExpectEmpty(PixmapItem());
    const PixmapItem source = Filled();
    PixmapItem copy(source);
    EXPECT_EQ(copy.m_strImage, "i");
    EXPECT_EQ(copy.m_nY, 2);
    PixmapItem assigned;
    assigned = source;
    EXPECT_EQ(assigned.m_strText, "t");
    EXPECT_EQ(assigned.m_strObject, "o");
    EXPECT_EQ(assigned.m_nX, 1);
    // Assigns the item to itself through a second name for the same object; its strings must
    // survive that.
    PixmapItem& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.m_strImage, "i");
    assigned.clear();
    ExpectEmpty(assigned);
}

// A fresh process: the pool starts empty.
TEST(PixmapPool, LookupsBeforeAnyLoadAndFailedLoads)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    // Starts filled to show that a failed lookup clears the item and does not leave old values in
    // it.
    PixmapItem item = Filled();
    EXPECT_EQ(CZtPixmapPool::GetItem(1, item), -1);
    ExpectEmpty(item);
    // Both calls must give the same pointer: there is one pool for the whole process.
    EXPECT_EQ(CZtPixmapPool::PoolMap(), CZtPixmapPool::PoolMap());
    EXPECT_TRUE(CZtPixmapPool::PoolMap()->isEmpty());

    EXPECT_EQ(CZtPixmapPool::LoadXml(""), -1);
    EXPECT_EQ(LogLinesWith(kMethod, "file name is empty.").size(), 1);

    const QString missing = QDir::currentPath() + "/missing.xml";
    EXPECT_EQ(CZtPixmapPool::LoadXml(missing), -1);
    const QStringList open = LogLinesWith(kMethod, "Open " + missing + " failed.");
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open[0].contains("[ERROR]")) << open[0].toStdString();

    // Malformed XML: what was read before the error stays; the rest is lost.
    ASSERT_TRUE(
        WriteFile("broken.xml", "<root>\n<s id=\"5\" image=\"five.png\">five</s>\n<s id=\"6\" image=\""));
    EXPECT_EQ(CZtPixmapPool::LoadXml("broken.xml"), -1);
    const QStringList parse = LogLinesWith(kMethod, "Parse file failed at line row : ");
    ASSERT_EQ(parse.size(), 1);
    // The third line is where the entry with id 6 breaks off inside its image attribute, after the
    // root and the complete entry 5.
    EXPECT_TRUE(parse[0].contains(QRegularExpression("line row : 3 and column :\\d+\\.$")))
        << parse[0].toStdString();
    // A load is not all or nothing: LoadXml returned -1, yet entry 5, complete before the error,
    // can be looked up.
    EXPECT_EQ(CZtPixmapPool::GetItem(5, item), 0);
    EXPECT_EQ(item.m_strImage, "five.png");
    EXPECT_EQ(CZtPixmapPool::GetItem(6, item), -1);

    ASSERT_TRUE(WriteFile("empty.xml", ""));
    EXPECT_EQ(CZtPixmapPool::LoadXml("empty.xml"), -1);
    ASSERT_TRUE(WriteFile("garbage.xml", "\x01\x02 not xml at all"));
    EXPECT_EQ(CZtPixmapPool::LoadXml("garbage.xml"), -1);
    // Only entry 5 is left after all these failures, so a failed load neither empties the pool nor
    // adds partial entries.
    EXPECT_EQ(CZtPixmapPool::PoolMap()->size(), 1);
}

// Runs without a process of its own, so entries from other tests may already be in the shared
// pool. The tests therefore use separate id ranges, 81001 and up here and 81101 and up in the
// next, and do not check the pool's size.
TEST(PixmapPool, LoadsEntriesOfADescriptionFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("images.xml");
    // In this literal \\r\\n puts four visible characters into the file, a backslash and a letter
    // twice, and not a line break.
    ASSERT_TRUE(WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<anything>\n"
                                "  <!-- a comment -->\n"
                                "  <s id=\"81001\" object=\"logo\" image=\":/img/logo.png\" location-x=\"12\""
                                " location-y=\"34\">Logo <b>text</b>\\r\\n</s>\n"
                                "  <s id=\"81002\" object=\"bare\">no image</s>\n"
                                "  <s id=\"81003\" image=\"a.png\" location-x=\"\" location-y=\"x9\"/>\n"
                                "  <s id=\"81004\" image=\"old.png\"/>\n"
                                "  <s id=\"81004\" image=\"new.png\"/>\n"
                                "  <other id=\"81005\" image=\"skipped.png\">other</other>\n"
                                "  <s image=\"noid.png\" location-x=\"-7\"/>\n"
                                "  <group><s id=\"81006\" image=\"nested.png\"/></group>\n"
                                "</anything>\n"));
    ASSERT_EQ(CZtPixmapPool::LoadXml(file), 0);

    PixmapItem item;
    ASSERT_EQ(CZtPixmapPool::GetItem(81001, item), 0);
    EXPECT_EQ(item.m_strObject, "logo");
    EXPECT_EQ(item.m_strImage, ":/img/logo.png");
    // The text inside the nested element is joined to the text around it, without its tags.
    EXPECT_EQ(item.m_strText, "Logo text\\r\\n") << "text is taken unchanged";
    EXPECT_EQ(item.m_nX, 12);
    EXPECT_EQ(item.m_nY, 34);

    ASSERT_EQ(CZtPixmapPool::GetItem(81002, item), 0);
    EXPECT_EQ(item.m_strImage, "");
    EXPECT_EQ(item.m_strText, "no image");
    // The item still held 12 from the lookup before, so this also shows that a lookup overwrites
    // fields the entry does not have.
    EXPECT_EQ(item.m_nX, -1);

    ASSERT_EQ(CZtPixmapPool::GetItem(81003, item), 0);
    // Three cases differ: a missing or empty location is -1, a number is taken as it is, and "x9"
    // becomes 0.
    EXPECT_EQ(item.m_nX, -1) << "an empty location is absent";
    EXPECT_EQ(item.m_nY, 0) << "a location that is not a number is 0";
    EXPECT_EQ(item.m_strObject, "");

    ASSERT_EQ(CZtPixmapPool::GetItem(81004, item), 0);
    EXPECT_EQ(item.m_strImage, "new.png") << "the later entry of an id wins";

    EXPECT_EQ(CZtPixmapPool::GetItem(81005, item), -1) << "only elements named s are entries";
    EXPECT_EQ(CZtPixmapPool::GetItem(81006, item), -1) << "only direct children of the root";
    ExpectEmpty(item);

    ASSERT_EQ(CZtPixmapPool::GetItem(0, item), 0) << "an entry without id is stored under 0";
    EXPECT_EQ(item.m_strImage, "noid.png");
    EXPECT_EQ(item.m_nX, -7);

    // A later load replaces an id and keeps the others.
    const QString second = dir.filePath("more.xml");
    // The new entry replaces the old one as a whole: it has no location, so 12 becomes -1 and is
    // not carried over. The root is called r here and "anything" above; its name does not matter.
    ASSERT_TRUE(WriteFile(second, "<r><s id=\"81001\" image=\"replaced.png\"/></r>"));
    ASSERT_EQ(CZtPixmapPool::LoadXml(second), 0);
    ASSERT_EQ(CZtPixmapPool::GetItem(81001, item), 0);
    EXPECT_EQ(item.m_strImage, "replaced.png");
    EXPECT_EQ(item.m_nX, -1);
    EXPECT_EQ(CZtPixmapPool::GetItem(81002, item), 0);
}

TEST(PixmapPool, TheParserDecodesByTheFilesOwnDeclaration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString latin = dir.filePath("latin1.xml");
    // The single byte E9 is the letter é in ISO-8859-1. Read as UTF-8 it would be invalid, so the
    // test passes only if the declaration is followed, and the pool then returns it as C3 A9.
    ASSERT_TRUE(WriteFile(latin, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                 "<r><s id=\"81101\" image=\"caf\xE9.png\" object=\"\xE9\"/></r>"));
    ASSERT_EQ(CZtPixmapPool::LoadXml(latin), 0);

    const QString utf16 = dir.filePath("utf16.xml");
    const QString text = QString::fromUtf8("<r><s id=\"81102\" image=\"\xE4\xB8\xAD.png\"/></r>");
    // The codec writes the byte-order mark FF FE itself.
    const QByteArray bytes = QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
    // This file has no XML declaration, so the mark is what tells the parser the encoding. Without
    // it the load below would test something else.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    ASSERT_TRUE(WriteFile(utf16, bytes));
    ASSERT_EQ(CZtPixmapPool::LoadXml(utf16), 0);

    PixmapItem item;
    ASSERT_EQ(CZtPixmapPool::GetItem(81101, item), 0);
    EXPECT_EQ(item.m_strImage, "caf\xC3\xA9.png") << "stored as UTF-8";
    EXPECT_EQ(item.m_strObject, "\xC3\xA9");
    ASSERT_EQ(CZtPixmapPool::GetItem(81102, item), 0);
    EXPECT_EQ(item.m_strImage, "\xE4\xB8\xAD.png");
}

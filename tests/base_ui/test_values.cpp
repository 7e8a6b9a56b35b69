// CommonUtils: description texts by language, XML attributes.
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <gtest/gtest.h>

#include "base_ui/utils/commonutils.h"
#include "foundation/logstream.h"
#include "helpers/fakes.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

// The description files lie two folders above the application folder, so the
// application runs at "<tmp>/pkg/bin" and they are in "<tmp>/data/Desc".
TEST(DefendDesc, FileByLanguageAndTheKeyWhenThereIsNoText)
{
    // The copy sits two folders deep so that "/../../data/Desc", taken from its own folder, ends
    // inside the temporary root and not above it.
    if (base_ui_test::RunInAppFolder("pkg/bin")) {
        return;
    }
    const QString desc = base_ui_test::ChildRoot() + "/data/Desc";
    // Compared as cleaned absolute paths, which resolve ".." in the text alone, so this works
    // before the folder exists.
    ASSERT_EQ(QDir(CommonUtils::Get_App_Dir() + "/../../data/Desc").absolutePath(),
              QDir(desc).absolutePath());
    ASSERT_TRUE(QDir().mkpath(desc));
    // Each language file gives "virus" a different text, so a result shows which file was read.
    ASSERT_TRUE(WriteFile(desc + "/def_cn.dat", "[DefendDesc]\nvirus=\xE7\x97\x85\xE6\xAF\x92\nempty=\n"));
    ASSERT_TRUE(WriteFile(desc + "/def_en.dat", "[DefendDesc]\nvirus=Virus\n"));
    ASSERT_TRUE(WriteFile(desc + "/def_ct.dat", "[DefendDesc]\nvirus=\xE7\x97\x85\xE6\xAF\x92 (ct)\n"));
    const QString settings = CommonUtils::Get_App_Dir() + "/UiCommonSetting.ini";

    const struct
    {
        const char* name;
        QByteArray settings; // null: no settings file
        const char* key;
        QString expected;
    } cases[] = {
        {"Chinese", "[CommonSetting]\nLanguage=Chinese\n", "virus",
         QString::fromUtf8("\xE7\x97\x85\xE6\xAF\x92")},
        {"English", "[CommonSetting]\nLanguage=English\n", "virus", "Virus"},
        {"Complex", "[CommonSetting]\nLanguage=Complex\n", "virus",
         QString::fromUtf8("\xE7\x97\x85\xE6\xAF\x92 (ct)")},
        {"english in lower case reads Chinese", "[CommonSetting]\nLanguage=english\n", "virus",
         QString::fromUtf8("\xE7\x97\x85\xE6\xAF\x92")},
        {"no Language key", "[Other]\nx=1\n", "virus", QString::fromUtf8("\xE7\x97\x85\xE6\xAF\x92")},
        {"no settings file", QByteArray(), "virus", QString::fromUtf8("\xE7\x97\x85\xE6\xAF\x92")},
        {"an empty text gives the key", "[CommonSetting]\nLanguage=Chinese\n", "empty", "empty"},
        {"a missing key gives the key", "[CommonSetting]\nLanguage=English\n", "worm", "worm"},
    };
    // Counts only the cases that write a settings file. The Chinese and English settings are both
    // 33 bytes; with ";", one or two "x" and a newline they become 36 and 37.
    int index = 0;
    for (const auto& c : cases) {
        // Without this, the case with no settings file would read the one left by the case before
        // it.
        QFile::remove(settings);
        if (!c.settings.isNull()) {
            // A size of its own for every case, so the settings layer never takes it for the last one.
            ASSERT_TRUE(WriteFile(settings, c.settings + ";" + QByteArray(++index, 'x') + "\n"));
        }
        EXPECT_EQ(CommonUtils::getDefendDesc(c.key), c.expected) << c.name;
        if (c.settings.isNull()) {
            EXPECT_FALSE(QFile::exists(settings)) << "the lookup writes nothing back";
        }
    }

    // Must come after the loop, whose English cases read this file.
    ASSERT_TRUE(QFile::remove(desc + "/def_en.dat"));
    ASSERT_TRUE(WriteFile(settings, "[CommonSetting]\nLanguage=English\n"));
    // The Chinese file still exists and has a text for "virus", so getting the key back also shows
    // there is no fallback to another language.
    EXPECT_EQ(CommonUtils::getDefendDesc("virus"), "virus") << "a missing description file";
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    ASSERT_TRUE(WriteFile(desc + "/def_en.dat", QByteArray("\x00\xFF\xFE]]==\n[\n=virus\n", 15)));
    EXPECT_EQ(CommonUtils::getDefendDesc("virus"), "virus") << "a malformed description file";
}

// The return value tells whether the attribute is present, not whether it has text; the output is
// written only when it is.
TEST(ElementAttribute, PresentEmptyAndAbsent)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QString("<e name=\"value\" blank=\"\"/>")));
    const QDomElement element = document.documentElement();
    QString value = "untouched";
    EXPECT_TRUE(CommonUtils::getElementAttribute(element, "name", &value));
    EXPECT_EQ(value, "value");
    EXPECT_TRUE(CommonUtils::getElementAttribute(element, "blank", &value));
    EXPECT_EQ(value, "");
    // Set again because the blank attribute has just emptied it, and an untouched value must
    // differ from an empty one.
    value = "untouched";
    EXPECT_FALSE(CommonUtils::getElementAttribute(element, "missing", &value));
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(CommonUtils::getElementAttribute(QDomElement(), "name", &value));
}

TEST(ShowInfo, OnlyLogsItsArguments)
{
    // The line counts below need a log that no other test writes to, and the level change stays in
    // the child.
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    const QString product = QString::fromUtf8("\xE4\xBA\xA7\xE5\x93\x81");
    EXPECT_EQ(CommonUtils::getShowInfo(7, product, "ignored", "user"), 0);
    // An empty text matches every line of the method, so this counts all it logged.
    const QStringList lines = LogLinesWith("CommonUtils::getShowInfo", "");
    ASSERT_EQ(lines.size(), 1);
    // The third argument, "ignored", has no place in the line.
    EXPECT_TRUE(lines[0].endsWith("> begin get show Info.opt:7 proName:" + product + " userName:user"))
        << lines[0].toStdString();

    ZT::LogStream::SetLevel(2);
    // At level 2 the call still returns 0 but adds no line, so the count below stays at the one
    // from the first call.
    EXPECT_EQ(CommonUtils::getShowInfo(8, "p", "i", "u"), 0);
    ZT::LogStream::SetLevel(3);
    EXPECT_EQ(LogLinesWith("CommonUtils::getShowInfo", "").size(), 1) << "nothing below level 3";
}

// INI settings readers and writers, the application folder and the language.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCodec>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "base_ui/utils/commonutils.h"
#include "testsupport.h"

using base_ui_test::ReadFile;
using base_ui_test::WriteFile;

namespace {

// Where an expected value is this text, the reader must have left its output alone. ReadInt turns
// its own untouched marker into the same text, so int and string cases are compared in one way.
const char* const kPreset = "preset";

// The flag and the value are kept apart because neither implies the other: a string reader returns
// true with an empty text for an absent key, while the int reader returns false and leaves the
// preset.
struct Outcome
{
    bool ok;
    QString value; // text read, or the int as text; kPreset when untouched
};

// -777 marks an output that was not written, so no case may store that number in its file. "abc"
// comes back as 0, which differs from the marker and shows that the reader did assign a value.
Outcome ReadInt(const QString& file, const char* group, const char* key)
{
    int value = -777;
    const bool ok = CommonUtils::GetIniInt(file, group, key, &value);
    return {ok, value == -777 ? QString(kPreset) : QString::number(value)};
}

using StringReader = bool (*)(QString, QString, QString, QString*);

// Starting from the preset tells a reader that cleared the text, giving "", from one that never
// touched it.
Outcome ReadString(StringReader reader, const QString& file, const char* group, const char* key)
{
    QString value = kPreset;
    const bool ok = reader(file, group, key, &value);
    return {ok, value};
}

// The operation already holds its reader, group and key. It takes the file name as an argument
// because the path is known only once the loop has made the case's folder.
struct IniCase
{
    const char* name;
    QByteArray content; // file content; a null array means no file
    bool emptyName;     // pass "" instead of the file's path
    std::function<Outcome(const QString&)> operation;
    Outcome expected;
};

// Gives the text as raw GBK bytes for a file's content. The four characters of kChinese take 8
// bytes here and 12 in UTF-8, so decoding with the wrong codec cannot yield the same text.
QByteArray Gbk(const QString& text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// The escapes keep the value independent of the charset the compiler assumes for the source. All
// four characters also exist in GB2312, which GBK extends with the same byte codes, so both
// readers can be tested on one GBK file.
const QString kChinese = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87\xE4\xBA\xA7\xE5\x93\x81"); // 中文产品

// Moves the modification time back, so 2 means 7200 seconds before now. The file must be open for
// setFileTime to work, and ReadWrite opens it without truncating the content. False means that
// opening or setting the time failed.
bool SetModified(const QString& path, int hoursAgo)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * hoursAgo),
                            QFileDevice::FileModificationTime);
}

} // namespace

// Runs each table row against a file of its own, compares the flag and the value, and then checks
// that reading left the disk as it was.
TEST(CommonUtilsIni, ReadersFollowTheirResultRules)
{
    const QByteArray logIni = "[Log]\nLevel=7\nSize=abc\nName=trace\n";
    const QByteArray gbkIni = "[product_name]\nname=" + Gbk(kChinese) + "\n";
    const QByteArray utf8Ini = "[desc]\nname=" + kChinese.toUtf8() + "\n";

    // The inner lambda outlives this call, so it must capture by value. The copied pointers refer
    // to string literals and stay valid until the loop runs the operation.
    auto asInt = [](const char* group, const char* key) {
        return [=](const QString& file) { return ReadInt(file, group, key); };
    };
    // Works like asInt, with the reader as a further captured value, so one table can cover all
    // four string readers.
    auto asString = [](StringReader reader, const char* group, const char* key) {
        return [=](const QString& file) { return ReadString(reader, file, group, key); };
    };

    // The int reader succeeds only if the key is present, even when its text is no number. The
    // string readers also succeed, with an empty text, when the key or the file is missing, and
    // they fail only on an empty file name. The row that reads UTF-8 with the default codec
    // expects one Latin-1 character per byte, 12 instead of 4.
    const std::vector<IniCase> cases = {
        {"int present", logIni, false, asInt("Log", "Level"), {true, "7"}},
        {"int not a number gives 0", logIni, false, asInt("Log", "Size"), {true, "0"}},
        {"int absent key leaves value", logIni, false, asInt("Log", "Synch"), {false, kPreset}},
        {"int absent group leaves value", logIni, false, asInt("Other", "Level"), {false, kPreset}},
        {"int missing file", QByteArray(), false, asInt("Log", "Level"), {false, kPreset}},
        {"int empty file name", logIni, true, asInt("Log", "Level"), {false, kPreset}},
        {"string present",
         logIni,
         false,
         asString(CommonUtils::GetIniString, "Log", "Name"),
         {true, "trace"}},
        {"string absent key clears value",
         logIni,
         false,
         asString(CommonUtils::GetIniString, "Log", "None"),
         {true, ""}},
        {"string missing file",
         QByteArray(),
         false,
         asString(CommonUtils::GetIniString, "Log", "Name"),
         {true, ""}},
        {"string empty file name",
         logIni,
         true,
         asString(CommonUtils::GetIniString, "Log", "Name"),
         {false, kPreset}},
        {"string not a file",
         "\x01\x02 no ini here",
         false,
         asString(CommonUtils::GetIniString, "Log", "Name"),
         {true, ""}},
        {"GBK decodes GBK",
         gbkIni,
         false,
         asString(CommonUtils::GetIniString_GBK, "product_name", "name"),
         {true, kChinese}},
        {"GB2312 decodes GBK",
         gbkIni,
         false,
         asString(CommonUtils::GetIniString_GB2312, "product_name", "name"),
         {true, kChinese}},
        {"UTF-8 decodes UTF-8",
         utf8Ini,
         false,
         asString(CommonUtils::GetIniString_UTF8, "desc", "name"),
         {true, kChinese}},
        {"default codec does not decode UTF-8",
         utf8Ini,
         false,
         asString(CommonUtils::GetIniString, "desc", "name"),
         {true, QString::fromLatin1(kChinese.toUtf8())}},
        {"GBK absent key",
         gbkIni,
         false,
         asString(CommonUtils::GetIniString_GBK, "product_name", "x"),
         {true, ""}},
        {"GBK empty file name",
         gbkIni,
         true,
         asString(CommonUtils::GetIniString_GBK, "product_name", "name"),
         {false, kPreset}},
        {"GB2312 empty file name",
         gbkIni,
         true,
         asString(CommonUtils::GetIniString_GB2312, "product_name", "name"),
         {false, kPreset}},
        {"UTF-8 missing file",
         QByteArray(),
         false,
         asString(CommonUtils::GetIniString_UTF8, "desc", "name"),
         {true, ""}},
        {"UTF-8 empty file name",
         utf8Ini,
         true,
         asString(CommonUtils::GetIniString_UTF8, "desc", "name"),
         {false, kPreset}},
    };

    // A new folder for each case gives a path not used before, so neither a file nor cached
    // settings of an earlier case can affect the result.
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + "/settings.ini";
        if (!c.content.isNull()) {
            ASSERT_TRUE(WriteFile(file, c.content));
        }
        // The file is written even when the empty name is passed, so the name alone is the cause
        // of the failure.
        const Outcome got = c.operation(c.emptyName ? QString("") : file);
        EXPECT_EQ(got.ok, c.expected.ok);
        // Converting to std::string makes a mismatch print as readable text.
        EXPECT_EQ(got.value.toStdString(), c.expected.value.toStdString());
        // A reader never creates or changes the file.
        EXPECT_EQ(QFile::exists(file), !c.content.isNull());
        if (!c.content.isNull()) {
            EXPECT_EQ(ReadFile(file), c.content);
        }
    }
}

// The steps build on one file and their order matters: three writes give three keys, the reset
// without the flag adds a fourth, and the reset with the flag leaves one.
TEST(CommonUtilsIni, WritersCreateUpdateAndReset)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/UiCommonSetting.ini";

    // The file does not exist yet, so this first write also has to create it.
    EXPECT_TRUE(CommonUtils::SetIniString(file, "CommonSetting", "Language", "English"));
    EXPECT_TRUE(CommonUtils::SetIniInt(file, "Log", "Size", 10));
    EXPECT_TRUE(CommonUtils::SetIniInt(file, "Log", "Level", -5));
    {
        // The inner block destroys the checking object before the next writer works on the same
        // file. Values are compared as strings because an INI file stores numbers as text.
        QSettings check(file, QSettings::IniFormat);
        EXPECT_EQ(check.value("CommonSetting/Language").toString(), "English");
        EXPECT_EQ(check.value("Log/Size").toString(), "10");
        EXPECT_EQ(check.value("Log/Level").toString(), "-5");
    }
    int level = 0;
    EXPECT_TRUE(CommonUtils::GetIniInt(file, "Log", "Level", &level));
    EXPECT_EQ(level, -5);

    // Without the flag the other keys stay.
    EXPECT_TRUE(CommonUtils::ResetIniString(file, "Log", "Synch", "1", false));
    {
        QSettings check(file, QSettings::IniFormat);
        // The four keys are Language, Size, Level and the new Synch.
        EXPECT_EQ(check.allKeys().size(), 4);
    }
    // With the flag exactly one group with one key is left.
    EXPECT_TRUE(CommonUtils::ResetIniString(file, "Other", "Key", "v", true));
    {
        QSettings check(file, QSettings::IniFormat);
        // Log and CommonSetting must vanish as groups, not just lose their keys.
        EXPECT_EQ(check.childGroups(), QStringList{"Other"});
        EXPECT_EQ(check.allKeys(), QStringList{"Other/Key"});
        EXPECT_EQ(check.value("Other/Key").toString(), "v");
    }
}

// Makes an empty folder the working directory, so that a file created from an empty or relative
// name would show up there.
TEST(CommonUtilsIni, WritersRefuseAnEmptyNameAndCreateNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    EXPECT_FALSE(CommonUtils::SetIniString("", "g", "k", "v"));
    EXPECT_FALSE(CommonUtils::SetIniInt("", "g", "k", 1));
    EXPECT_FALSE(CommonUtils::ResetIniString("", "g", "k", "v", true));
    // The working directory belongs to the whole process, so it is put back before the folder is
    // deleted and other tests run. The checks above are EXPECT, which does not return early, so
    // this line is reached even if they fail.
    QDir::setCurrent(before);
    // Hidden entries are listed as well, so a dot file left behind also counts.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(CommonUtilsIni, WritersReportAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file where the folder should be: not even root can write below it.
    ASSERT_TRUE(WriteFile(dir.path() + "/blocker", "x"));
    // The path runs through a regular file, so neither opening the settings file nor creating its
    // parent folder can succeed. Each writer has to return false rather than lose the value
    // silently.
    const QString file = dir.path() + "/blocker/UiCommonSetting.ini";
    EXPECT_FALSE(CommonUtils::SetIniString(file, "CommonSetting", "Language", "Chinese"));
    EXPECT_FALSE(CommonUtils::SetIniInt(file, "Log", "Level", 5));
    EXPECT_FALSE(CommonUtils::ResetIniString(file, "Log", "Level", "5", true));
}

// Compares the result with the link that Linux keeps to the running binary, which depends neither
// on the working directory nor on how the program was started.
TEST(CommonUtilsApp, AppDirIsTheExecutablesFolder)
{
    // absolutePath drops the last part, so a link to /a/b/prog gives /a/b.
    const QString expected = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    const QString dir = CommonUtils::Get_App_Dir();
    EXPECT_EQ(dir, expected);
    // Callers append "/" and a file name themselves, as the language test does, so the folder must
    // come without a trailing slash.
    EXPECT_FALSE(dir.endsWith('/'));
    EXPECT_FALSE(dir.contains('\\'));
}

TEST(CommonUtilsText, WideStringsRoundTrip)
{
    // The last character lies beyond U+FFFF. It is one element in a 32-bit wchar_t string but a
    // surrogate pair in a QString, so a conversion that copied unit by unit would break it.
    const ZString wide = L"abc \x4E2D\x6587 \U0001F600";
    const QString text = CommonUtils::ZStringToQString(wide);
    EXPECT_EQ(text, QString::fromUtf8("abc \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"));
    EXPECT_EQ(CommonUtils::QStringToZString(text), wide);
    EXPECT_TRUE(CommonUtils::QStringToZString(QString()).empty());
}

// The language rules read and write UiCommonSetting.ini beside the executable,
// so each case runs in a copy of the program in a folder of its own.
TEST(CommonUtilsLanguage, XmlPathAndLanguageRules)
{
    // Where this call returns true the test ends at once; the body runs in the process where it
    // returns false.
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    struct LanguageCase
    {
        const char* name;
        QByteArray content; // null: no settings file
        QString language;   // getLanguage
        QString xmlPath;    // GetXmlPath
        bool rewritten;     // GetXmlPath wrote Language=Chinese
    };
    // getLanguage returns the stored text unchanged, while GetXmlPath accepts only the three exact
    // names. So "english" is reported as it stands, yet it leads to the Chinese path and a
    // rewritten file. A stored Chinese gives the same path with no write.
    const std::vector<LanguageCase> cases = {
        {"no file", QByteArray(), "", ":/xml-new/Chinese/", true},
        {"English", "[CommonSetting]\nLanguage=English\n", "English", ":/xml-new/English/", false},
        {"Complex", "[CommonSetting]\nLanguage=Complex\n", "Complex", ":/xml-new/Complex/", false},
        {"Chinese", "[CommonSetting]\nLanguage=Chinese\n", "Chinese", ":/xml-new/Chinese/", false},
        {"lower-case english", "[CommonSetting]\nLanguage=english\n", "english", ":/xml-new/Chinese/", true},
        {"empty value", "[CommonSetting]\nLanguage=\n", "", ":/xml-new/Chinese/", true},
        {"other keys only", "[Log]\nLevel=3\n", "", ":/xml-new/Chinese/", true},
    };
    const QString file = CommonUtils::Get_App_Dir() + "/UiCommonSetting.ini";
    // Grows by one for each case that has a file, so those files are dated one to six hours back.
    // English, Complex, Chinese and english have seven letters each and give files of equal size,
    // so only the time tells them apart.
    int stamp = 1;
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its file behind, and the first row needs the file to be absent.
        QFile::remove(file);
        if (!c.content.isNull()) {
            ASSERT_TRUE(WriteFile(file, c.content));
            // The settings layer caches a file by size and time: make each case's file new to it.
            ASSERT_TRUE(SetModified(file, stamp++));
        }
        // This must come before GetXmlPath, which may write Chinese into the file and so hide the
        // stored value.
        EXPECT_EQ(CommonUtils::getLanguage(), c.language);
        // getLanguage never writes.
        EXPECT_EQ(QFile::exists(file), !c.content.isNull());
        if (!c.content.isNull()) {
            EXPECT_EQ(ReadFile(file), c.content);
        }

        EXPECT_EQ(CommonUtils::GetXmlPath(), c.xmlPath);
        // Stops here if a default should have been written but no file appeared, as the checks
        // below read that file.
        ASSERT_TRUE(QFile::exists(file) || !c.rewritten);
        QSettings check(file, QSettings::IniFormat);
        if (c.rewritten) {
            EXPECT_EQ(check.value("CommonSetting/Language").toString(), "Chinese");
            // The written default must also be visible through the reader, not just in the file.
            EXPECT_EQ(CommonUtils::getLanguage(), "Chinese");
        } else {
            // The rows that expect no rewrite all start with a file, so there is content to
            // compare byte for byte.
            EXPECT_EQ(ReadFile(file), c.content);
        }
    }
}

// An unquoted comma splits the value in the settings layer; every reader
// still returns the key's whole text.
TEST(CommonUtilsIni, ReadersReturnAValueWithCommasWhole)
{
    // The expected texts keep the space after the comma, so list parts joined by a bare comma, as
    // in "Foo,Inc.", would fail. The content is plain ASCII, which lets every codec give the same
    // result.
    const QByteArray ini = "[desc]\nname=Blocks scripts, macros and add-ins\nproduct=Foo, Inc.\n";
    const std::vector<std::pair<const char*, StringReader>> readers = {
        {"GetIniString", CommonUtils::GetIniString},
        {"GetIniString_GB2312", CommonUtils::GetIniString_GB2312},
        {"GetIniString_GBK", CommonUtils::GetIniString_GBK},
        {"GetIniString_UTF8", CommonUtils::GetIniString_UTF8},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/settings.ini";
    ASSERT_TRUE(WriteFile(file, ini));
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.first);
        const Outcome name = ReadString(reader.second, file, "desc", "name");
        EXPECT_TRUE(name.ok);
        EXPECT_EQ(name.value.toStdString(), "Blocks scripts, macros and add-ins");
        const Outcome product = ReadString(reader.second, file, "desc", "product");
        EXPECT_TRUE(product.ok);
        EXPECT_EQ(product.value.toStdString(), "Foo, Inc.");
    }
}

// A file that starts with a byte-order mark makes the settings layer report a
// format error about the mark, yet the value is written: the writers say so.
TEST(CommonUtilsIni, WritersSucceedOnAFileWithAByteOrderMark)
{
    // The key is written as group/key, the form in which QSettings looks it up.
    struct WriteCase
    {
        const char* name;
        std::function<bool(const QString&)> write;
        const char* key;
        const char* expected;
    };
    // The clearing case writes to another group, H, so its value cannot be confused with anything
    // under G, the group the file starts with.
    const std::vector<WriteCase> cases = {
        {"SetIniString", [](const QString& f) { return CommonUtils::SetIniString(f, "G", "B", "x"); }, "G/B",
         "x"},
        {"SetIniInt", [](const QString& f) { return CommonUtils::SetIniInt(f, "G", "B", 42); }, "G/B", "42"},
        {"ResetIniString keeping",
         [](const QString& f) { return CommonUtils::ResetIniString(f, "G", "B", "y", false); }, "G/B", "y"},
        {"ResetIniString clearing",
         [](const QString& f) { return CommonUtils::ResetIniString(f, "H", "C", "z", true); }, "H/C", "z"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + "/UiCommonSetting.ini";
        // The three bytes of the mark stand directly before the first group header, where the
        // settings layer meets them as part of that line.
        ASSERT_TRUE(WriteFile(file, "\xEF\xBB\xBF[G]\nA=1\n"));
        EXPECT_TRUE(c.write(file));
        // The returned flag alone would not prove that the value was stored, so it is looked up
        // separately.
        const QSettings check(file, QSettings::IniFormat);
        EXPECT_EQ(check.value(c.key).toString().toStdString(), c.expected);
    }
}

// A settings file that is a device or a FIFO is never opened: readers see a
// missing file, writers fail, both log an ERROR line, and nothing blocks.
TEST(CommonUtilsIni, ASettingsFileThatIsNoRegularFileReadsAsMissing)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.path() + "/UiCommonSetting.ini";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // One byte past the bound of outside files, holding a valid key at its start.
    const QString large = dir.path() + "/large.ini";
    ASSERT_TRUE(WriteFile(large, "[Log]\nLevel=3\nName=big\n"));
    ASSERT_TRUE(QFile::resize(large, 16 * 1024 * 1024 + 1));
    for (const QString& file : {fifo, QString("/dev/zero"), large}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(ReadInt(file, "Log", "Level").ok, false);
        const Outcome text = ReadString(CommonUtils::GetIniString_UTF8, file, "Log", "Name");
        EXPECT_TRUE(text.ok);
        EXPECT_EQ(text.value.toStdString(), "");
        if (file == fifo) {
            EXPECT_FALSE(CommonUtils::SetIniString(file, "Log", "Name", "x"));
            EXPECT_TRUE(QFileInfo(file).exists() && !QFileInfo(file).isFile()) << "the FIFO stays";
        }
    }
    EXPECT_GE(base_ui_test::LogLinesWith("CommonUtils::GetIniInt", "[ERROR]").size(), 2);
    EXPECT_GE(base_ui_test::LogLinesWith("CommonUtils::SetIniString", "[ERROR]").size(), 1);
    EXPECT_EQ(base_ui_test::LogLinesWith("CommonUtils::GetIniString_UTF8",
                                         large + " is not a regular file of at most 16777216 bytes")
                  .size(),
              1);
}

// The readers take a value as the settings layer reads its INI format
// (sections, escaped keys, quotes, escapes, comments, "@" forms, the byte-order
// mark, the last of repeated keys), except that an unquoted comma is part of
// the value instead of splitting it into a list.
TEST(CommonUtilsIni, ReadersReadTheIniFormatWithCommasAsWritten)
{
    const QByteArray ini = "; a comment line\n"
                           "top=level\n"
                           "[G]\n"
                           "plain=text\n"
                           "  spaced key  =   padded value   \n"
                           "quoted=\"  kept  \"\n"
                           "escapes=tab\\there\\nnew \\x4e2d\\101 \\\"q\\\" \\\\\n"
                           "continued=first \\\nsecond\n"
                           "comment=value ; trailing comment\n"
                           "semicolon=\"a;b\"\n"
                           "equals=a=b\n"
                           "empty=\n"
                           "noequals\n"
                           "repeated=first\n"
                           "repeated=second\n"
                           "Case=upper\n"
                           "case=lower\n"
                           "number= 42 \n"
                           "negative=-7\n"
                           "%U4E2D%41=escaped key\n"
                           "at=@@at sign\n"
                           "bytes=@ByteArray(raw bytes)\n"
                           "string=@String(a string)\n"
                           "invalid=@Invalid()\n"
                           "chinese=" +
                           QString::fromUtf8("中文").toUtf8() +
                           "\r\n"
                           "crlf=windows\r\n"
                           "[General]\n"
                           "general=root\n"
                           "[G]\n"
                           "again=second section\n"
                           "multi=\"line one\nline two\"\n"
                           "octal=\\101\\7777 end\n"
                           "hexend=ab\\x\n"
                           "lone=\\q kept\n"
                           "\tindented\t=\ttabs\t\n"
                           "[Broken\n"
                           "inbroken=yes\n";
    // Values with commas: what the file holds, not a list.
    const std::vector<std::pair<const char*, const char*>> commas = {
        {"pair", "Foo,Bar"},          {"empty", "x,,y"},
        {"thousands", "1,000"},       {"spaced", "a, b ,c"},
        {"trailing", "trailing,"},    {"leading", ",leading"},
        {"quoted", "\"in, quotes\""}, {"parts", "\"Foo\", \"Bar\""},
    };
    const std::vector<std::pair<const char*, const char*>> commaTexts = {
        {"pair", "Foo,Bar"},       {"empty", "x,,y"},       {"thousands", "1,000"},   {"spaced", "a, b ,c"},
        {"trailing", "trailing,"}, {"leading", ",leading"}, {"quoted", "in, quotes"}, {"parts", "Foo, Bar"},
    };
    QByteArray commaIni = "[C]\n";
    for (const auto& c : commas) {
        commaIni += QByteArray(c.first) + "=" + c.second + "\n";
    }
    const std::vector<std::pair<const char*, const char*>> codecs = {{"GetIniString", nullptr},
                                                                     {"GetIniString_GB2312", "GB2312"},
                                                                     {"GetIniString_GBK", "GBK"},
                                                                     {"GetIniString_UTF8", "UTF-8"}};
    const std::vector<StringReader> readers = {CommonUtils::GetIniString, CommonUtils::GetIniString_GB2312,
                                               CommonUtils::GetIniString_GBK, CommonUtils::GetIniString_UTF8};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QByteArray& prefix : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        for (std::size_t r = 0; r < readers.size(); ++r) {
            // A file of its own per codec: the settings layer keeps what it parsed of a file.
            const QString file = QString("%1/settings-%2-%3.ini").arg(dir.path()).arg(prefix.size()).arg(r);
            ASSERT_TRUE(WriteFile(file, prefix + ini + commaIni));
            SCOPED_TRACE(std::string(codecs[r].first) + (prefix.isEmpty() ? "" : " after a byte-order mark"));
            QSettings settings(file, QSettings::IniFormat);
            if (codecs[r].second != nullptr) {
                settings.setIniCodec(codecs[r].second);
            }
            QStringList keys = settings.allKeys();
            keys << "G/missing"
                 << "Other/plain"
                 << "General/general"
                 << "G/noequals";
            for (const QString& key : keys) {
                if (key.startsWith("C/")) {
                    continue;
                }
                SCOPED_TRACE(key.toStdString());
                const QString group = key.contains('/') ? key.section('/', 0, 0) : QString();
                const QString name = key.contains('/') ? key.section('/', 1) : key;
                QString value = kPreset;
                EXPECT_TRUE(readers[r](file, group, name, &value));
                EXPECT_EQ(value.toStdString(), settings.value(key).toString().toStdString());
                if (r == 0) {
                    int number = -777;
                    EXPECT_EQ(CommonUtils::GetIniInt(file, group, name, &number), settings.contains(key));
                    EXPECT_EQ(number, settings.contains(key) ? settings.value(key).toInt() : -777);
                }
            }
            for (const auto& c : commaTexts) {
                SCOPED_TRACE(c.first);
                const Outcome got = ReadString(readers[r], file, "C", c.first);
                EXPECT_TRUE(got.ok);
                EXPECT_EQ(got.value.toStdString(), c.second);
            }
        }
    }
}

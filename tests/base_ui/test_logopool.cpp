// Product-text replacement: resources per language, the GBK product table,
// chaining, exact case, escaping and the log lines of broken resources.
// The replacement tables are process-wide and fixed at their first use, so
// every scenario runs in a child process with its own folders.
#include <QDir>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <vector>

#include "base_ui/tools/controlsetting.h"
#include "base_ui/tools/loadlogopool.h"
#include "base_ui/tools/ztstringpool.h"
#include "base_ui/utils/commonutils.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::RccPath;
using base_ui_test::ReadFile;
using base_ui_test::WriteFile;

namespace {

const char* const kMethod = "LoadLogoPool::LoadLogoTextXml";

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// "./cfg/product_res.ini" in the current folder, encoded as GBK.
void WriteProductIni(const QString& text)
{
    ASSERT_TRUE(QDir().mkpath("cfg"));
    ASSERT_TRUE(WriteFile("cfg/product_res.ini", QTextCodec::codecForName("GBK")->fromUnicode(text)));
}

void SetLanguage(const QString& language)
{
    ASSERT_TRUE(CommonUtils::SetIniString(CommonUtils::Get_App_Dir() + "/UiCommonSetting.ini",
                                          "CommonSetting", "Language", language));
}

QString Text(int id)
{
    return QString::fromStdString(CControlSetting::Get_Text(id));
}

struct TextCase
{
    int id;
    const char* table; // the entry's content in the table
    const char* expected;
};

// Loads a string table with one entry per case and checks what each entry stores.
void ExpectStoredTexts(const QString& file, const std::vector<TextCase>& cases)
{
    QByteArray table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<string>\n";
    for (const TextCase& c : cases) {
        table += "<s id=\"" + QByteArray::number(c.id) + "\" object=\"\">" + c.table + "</s>\n";
    }
    table += "</string>\n";
    ASSERT_TRUE(WriteFile(file, table));
    ASSERT_EQ(CZtStringPool::LoadXml(file), 0);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Text(c.id).toStdString(), c.expected);
    }
}

const char* const kProductIni = "[product_name]\n"
                                "product=天盾Pro\n"
                                "edition=旗舰版\n"
                                "markup=R&D <beta>\n"
                                "blank=\n"
                                "dup_a=甲\n"
                                "dup_b=(V1)\n"
                                "empty=X\n"
                                "[product_name_en]\n"
                                "product=SkyShield\n"
                                "[product_name_ct]\n"
                                "product=天盾衛士\n";

} // namespace

TEST(LoadLogoPool, WithoutResourcesEveryTextStaysAndEachLanguageIsTracedOnce)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    WriteProductIni(U(kProductIni));
    const QString text = U("<string><s id=\"1\">磐石卫士 Pro</s></string>");
    EXPECT_EQ(LoadLogoPool::replace(text), text);
    EXPECT_EQ(LoadLogoPool::replace(text), text);

    const QStringList lines = LogLinesWith(kMethod, "is not exist.");
    ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].contains("[TRACE]"));
    EXPECT_TRUE(lines[0].endsWith(":/base_ui_xml/Chinese/./logo_text.xml is not exist."));
    EXPECT_TRUE(lines[1].endsWith(":/base_ui_xml/English/./logo_text.xml is not exist."));
    EXPECT_TRUE(lines[2].endsWith(":/base_ui_xml/Complex/./logo_text.xml is not exist."));
}

TEST(LoadLogoPool, GbkReplacementsApplyToAStringTable)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_texts"), "/base_ui_xml"));
    WriteProductIni(U(kProductIni));
    // No UiCommonSetting.ini: the Chinese tables.
    const QByteArray table = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<string>\n"
                             "<s id=\"1\" object=\"\">欢迎使用磐石卫士</s>1\n"
                             "<s id=\"2\" object=\"\">Pro and pro and PRO</s>2\n"
                             "<s id=\"3\" object=\"\">标记</s>3\n"
                             "<s id=\"4\" object=\"\">未配置 空值 无键 其他</s>4\n"
                             "<s id=\"5\" object=\"\">V1</s>5\n"
                             "<s id=\"6\" object=\"磐石卫士\">abc</s>6\n"
                             "</string>\n";
    ASSERT_TRUE(WriteFile("table.xml", table));
    ASSERT_EQ(CZtStringPool::LoadXml("table.xml"), 0);

    // Chained: the product's replacement holds the later default "Pro".
    EXPECT_EQ(Text(1), U("欢迎使用天盾旗舰版"));
    // Exact case only.
    EXPECT_EQ(Text(2), U("旗舰版 and pro and PRO"));
    // Markup in a replacement is text, not structure.
    EXPECT_EQ(Text(3), U("R&D <beta>"));
    // No value, an empty value, no key attribute, another tag: left alone.
    EXPECT_EQ(Text(4), U("未配置 空值 无键 其他"));
    // Listed twice, applied twice; the later key supplies the value.
    EXPECT_EQ(Text(5), U("((V1))"));
    // Attribute values are replaced too; the empty default text changes nothing.
    EXPECT_EQ(QString::fromStdString(CControlSetting::Get_Str_Object(6)), U("天盾旗舰版"));
    EXPECT_EQ(Text(6), "abc");

    // The language is read on every call; unknown words mean Chinese.
    SetLanguage("English");
    EXPECT_EQ(LoadLogoPool::replace(U("RockGuard 磐石卫士")), U("SkyShield 磐石卫士"));
    SetLanguage("Complex");
    EXPECT_EQ(LoadLogoPool::replace(U("磐石衛士 RockGuard")), U("天盾衛士 RockGuard"));
    SetLanguage("english");
    EXPECT_EQ(LoadLogoPool::replace(U("RockGuard 磐石卫士")), U("RockGuard 天盾旗舰版"));
    SetLanguage("Chinese");

    // The tables keep what the files held at the first use.
    WriteProductIni(U("[product_name]\nproduct=Other\n"));
    EXPECT_EQ(LoadLogoPool::replace(U("磐石卫士")), U("天盾旗舰版"));

    EXPECT_TRUE(LogLinesWith(kMethod, "is not exist.").isEmpty());
}

// Chaining works on plain text and the finished text is escaped once: a later
// default text matches what an earlier replacement inserted ("Bar's" inside
// "Bar's Pro"), and never the entities of its escaped form ("amp" in "&amp;").
TEST(LoadLogoPool, ReplacementsChainOnPlainTextAndAreEscapedOnce)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_chain"), "/base_ui_xml"));
    WriteProductIni("[product_name]\nfirst=Bar's Pro\nsecond=Baz\nmarkup=R&D <beta>\n"
                    "amp=AMP\nlt=LT\ngt=GT\n");
    ExpectStoredTexts("chain.xml", {
                                       {101, "Foo", "Baz Pro"},
                                       {102, "Bar's", "Baz"},
                                       {103, "Acme", "R&D <beta>"},
                                       {104, "Acme and Foo", "R&D <beta> and Baz Pro"},
                                       {105, "Rest", "Rest"},
                                   });
    // The text handed back is the table text: only inserted characters are escaped.
    EXPECT_EQ(LoadLogoPool::replace("<a>Acme</a>").toStdString(), "<a>R&amp;D &lt;beta&gt;</a>");
    EXPECT_EQ(LoadLogoPool::replace("<a>Foo</a>").toStdString(), "<a>Baz Pro</a>");
}

// Inside a CDATA section nothing is parsed as markup, so a replacement goes in
// as it is; a "]]>" it holds or forms with the table's own characters would end
// the section and is split across two.
TEST(LoadLogoPool, InsideCdataReplacementsAreInsertedAsTheyAre)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_chain"), "/base_ui_xml"));
    WriteProductIni("[product_name]\nfirst=a]]>b\nsecond=>q\nmarkup=R&D <beta>\n");
    ExpectStoredTexts("cdata.xml", {
                                       {201, "<![CDATA[Acme]]>", "R&D <beta>"},
                                       {202, "<![CDATA[<Foo> & Acme]]>", "<a]]>b> & R&D <beta>"},
                                       {203, "Foo and Acme", "a]]>b and R&D <beta>"},
                                       {204, "<![CDATA[x]]Bar's]]>", "x]]>q"},
                                       {205, "Acme<![CDATA[Acme]]>Acme", "R&D <beta>R&D <beta>R&D <beta>"},
                                       {206, "<!-- <![CDATA[ -->Acme", "R&D <beta>"},
                                       {207, "<?pi <![CDATA[ ?>Acme", "R&D <beta>"},
                                   });
    EXPECT_EQ(LoadLogoPool::replace("<a><![CDATA[Foo]]></a>").toStdString(),
              "<a><![CDATA[a]]]]><![CDATA[>b]]></a>");
    EXPECT_EQ(LoadLogoPool::replace("<a><![CDATA[Acme]]>Acme</a>").toStdString(),
              "<a><![CDATA[R&D <beta>]]>R&amp;D &lt;beta&gt;</a>");
}

TEST(LoadLogoPool, BrokenResourcesAreLoggedAndTheLoadGoesOn)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_broken"), "/base_ui_xml"));
    WriteProductIni("[product_name]\na=ALPHA\nb=BETA\nc=GAMMA\n");

    // Entries before the parse error are still taken.
    EXPECT_EQ(LoadLogoPool::replace("Alpha Beta Gamma"), "ALPHA BETA Gamma");

    const QStringList parse = LogLinesWith(kMethod, "Parse :/base_ui_xml/Chinese/./logo_text.xml failed");
    ASSERT_EQ(parse.size(), 1);
    EXPECT_TRUE(parse[0].contains("[ERROR]"));
    EXPECT_TRUE(parse[0].contains("failed at line row :4 and column : ")) << parse[0].toStdString();

    const QStringList missing = LogLinesWith(kMethod, ":/base_ui_xml/English/./logo_text.xml is not exist.");
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("[TRACE]"));

    // An empty file is a parse error at its start.
    const QStringList empty = LogLinesWith(kMethod, "Parse :/base_ui_xml/Complex/./logo_text.xml failed");
    ASSERT_EQ(empty.size(), 1);
    EXPECT_TRUE(empty[0].contains("[ERROR]"));
    EXPECT_TRUE(empty[0].contains("failed at line row :1 and column : ")) << empty[0].toStdString();
}

TEST(LoadLogoPool, LoadLogoTextXmlReadsDirectChildrenWithAKey)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    LoadLogoPool pool;
    QMap<QString, QString> map{{"stale", "entry"}};
    QList<QString> list{"stale"};

    ASSERT_TRUE(WriteFile("logo.xml", U("<root>\n"
                                        "  <s key=\"k1\">First <b>bold</b> text</s>\n"
                                        "  <s>no key</s>\n"
                                        "  <x key=\"k2\">other tag</x>\n"
                                        "  <group><s key=\"k3\">nested</s></group>\n"
                                        "  stray text\n"
                                        "  <s key=\"k1\">Again</s>\n"
                                        "  <s key=\"k4\">Fourth</s>\n"
                                        "</root>\n")
                                          .toUtf8()));
    EXPECT_EQ(pool.LoadLogoTextXml("logo.xml", &map, &list), 0);
    EXPECT_EQ(list, (QList<QString>{"First bold text", "Again", "Fourth"}));
    EXPECT_EQ(map, (QMap<QString, QString>{{"k1", "Again"}, {"k4", "Fourth"}}));
    // Either table may be left out.
    EXPECT_EQ(pool.LoadLogoTextXml("logo.xml", nullptr, &list), 0);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(pool.LoadLogoTextXml("logo.xml", &map, nullptr), 0);
    EXPECT_EQ(map.size(), 2);

    // Failures empty what they were given.
    EXPECT_EQ(pool.LoadLogoTextXml("missing.xml", &map, &list), -1);
    EXPECT_TRUE(map.isEmpty());
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(QDir().mkdir("folder.xml"));
    EXPECT_EQ(pool.LoadLogoTextXml("folder.xml", &map, &list), -1);
    ASSERT_TRUE(WriteFile("broken.xml", "<root><s key=\"a\">A</s><s key=\"b\">B"));
    EXPECT_EQ(pool.LoadLogoTextXml("broken.xml", &map, &list), -1);
    EXPECT_EQ(map.value("a"), "A");
    ASSERT_TRUE(WriteFile(
        "gbk.xml", QTextCodec::codecForName("GBK")->fromUnicode(U("<root><s key=\"a\">磐石</s></root>"))));
    // Not UTF-8 and no declaration: read with replacement characters, never a crash.
    EXPECT_EQ(pool.LoadLogoTextXml("gbk.xml", &map, &list), 0);
    EXPECT_EQ(map.size(), 1);
    EXPECT_NE(map.value("a"), U("磐石"));

    EXPECT_EQ(LogLinesWith(kMethod, "missing.xml is not exist.").size(), 1);
    EXPECT_EQ(LogLinesWith(kMethod, "Open folder.xml failed.").size(), 1);
    EXPECT_EQ(LogLinesWith(kMethod, "Parse broken.xml failed at line row :1 and column : ").size(), 1);
    EXPECT_TRUE(LogLinesWith(kMethod, "gbk.xml").isEmpty());
}

// A replacement goes only where the table stays well formed: comments, the
// DTD and processing instructions stay as they were, a name is renamed only to
// a name, and a replacement holding a character XML cannot carry is not
// applied anywhere. The table loads whole.
TEST(LoadLogoPool, ReplacementsNeverBreakTheTablesSyntax)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_chain"), "/base_ui_xml"));
    WriteProductIni(U("[product_name]\nfirst=a--b%<x>?\nsecond=Ctl\x01!\nmarkup=object\n"));
    const QByteArray table = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE string [<!ENTITY e \"Foo\"> <!-- Foo --> <?Foo in the DTD?>]>\n"
                             "<!-- Foo -->\n"
                             "<?Foo at the top?>\n"
                             "<string>\n"
                             "<s id=\"301\" object=\"Foo\">Foo</s>\n"
                             "<s id=\"302\" object=\"\">&e;</s>\n"
                             "<s id=\"303\" object=\"\"><Foo/>element<Foo a=\"1\"></Foo></s>\n"
                             "<s id=\"304\" object=\"\"><?Foo x?>instruction<!-- Foo --></s>\n"
                             "<s id=\"305\" object=\"\">Bar's</s>\n"
                             "<s id=\"306\" Acme=\"renamed\">Acme</s>\n"
                             "<s id=\"307\" object=\"\">last</s>\n"
                             "</string>\n";
    ASSERT_TRUE(WriteFile("contexts.xml", table));
    ASSERT_EQ(CZtStringPool::LoadXml("contexts.xml"), 0)
        << base_ui_test::ReadLogLines().join("\n").toStdString();
    EXPECT_EQ(Text(301), U("a--b%<x>?"));
    EXPECT_EQ(QString::fromStdString(CControlSetting::Get_Str_Object(301)), U("a--b%<x>?"));
    EXPECT_EQ(Text(302), U("Foo")) << "the DTD stays as it was";
    EXPECT_EQ(Text(303), U("element"));
    EXPECT_EQ(Text(304), U("instruction"));
    EXPECT_EQ(Text(305), U("Bar's")) << "a control character is never inserted";
    EXPECT_EQ(QString::fromStdString(CControlSetting::Get_Str_Object(306)), U("renamed"))
        << "a name is renamed to a name";
    EXPECT_EQ(Text(306), U("object"));
    EXPECT_EQ(Text(307), U("last"));

    // What the table keeps of its own.
    const QString replaced = LoadLogoPool::replace(QString::fromUtf8(table));
    EXPECT_TRUE(replaced.contains("<!-- Foo -->"));
    EXPECT_TRUE(replaced.contains("<?Foo at the top?>"));
    EXPECT_TRUE(replaced.contains("<!ENTITY e \"Foo\">"));
    EXPECT_TRUE(replaced.contains("<Foo a=\"1\"></Foo>"));
}

// A configured product text with commas replaces as it is written.
TEST(LoadLogoPool, ProductTextsWithCommasReplaceAsWritten)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ASSERT_TRUE(QResource::registerResource(RccPath("logo_texts"), "/base_ui_xml"));
    WriteProductIni(U("[product_name]\nproduct=天盾,卫士\nedition=1,000\nmarkup=x,,y\n"));
    ExpectStoredTexts("commas.xml", {
                                        {401, "磐石卫士", "天盾,卫士"},
                                        {402, "Pro", "1,000"},
                                        {403, "标记", "x,,y"},
                                    });
}

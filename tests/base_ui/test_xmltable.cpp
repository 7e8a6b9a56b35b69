// Hostile tables: the string pool, the pixmap pool and the product-text loader
// share one table read and parse, which refuses a table nested too deep for the
// parser's stack, a table whose entity references would expand without limit,
// and a file that is no regular file or is too large to be a table.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "base_ui/tools/loadlogopool.h"
#include "base_ui/tools/pixmapitem.h"
#include "base_ui/tools/stringitem.h"
#include "base_ui/tools/xmltable.h"
#include "base_ui/tools/ztpixmappool.h"
#include "base_ui/tools/ztstringpool.h"
#include "support/child_process.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

namespace {

// The start tag of an entry of id, for every loader.
QByteArray EntryTag(int id)
{
    const QByteArray number = QByteArray::number(id);
    return "<s id=\"" + number + "\" key=\"" + number + "\" image=\"i.png\">";
}

// An entry of id ("seven") followed by depth levels of <a>.
QByteArray DeepTable(int depth, int id = 7)
{
    return "<r>" + EntryTag(id) + "seven</s>" + QByteArray("<a>").repeated(depth) +
           QByteArray("</a>").repeated(depth) + "</r>";
}

// A DTD with the given declarations and an entry of id whose text is content.
QByteArray EntityTable(const QByteArray& declarations, const QByteArray& content, int id = 7)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [" + declarations + "]>\n<r>" + EntryTag(id) + content +
           "</s></r>";
}

// One entity of size characters referenced count times.
QByteArray AmplifiedTable(int size, int count, int id = 7)
{
    return EntityTable("<!ENTITY e \"" + QByteArray(size, 'x') + "\">", QByteArray("&e;").repeated(count),
                       id);
}

// The product-text loader fills a map of its caller's.
QMap<QString, QString>& LogoMap()
{
    static QMap<QString, QString> map;
    return map;
}

int LoadLogoTable(const QString& file)
{
    static LoadLogoPool pool;
    return pool.LoadLogoTextXml(file, &LogoMap(), nullptr);
}

struct Pool
{
    const char* method;
    std::function<int(const QString&)> load;
    std::function<bool(int)> has; // true when the id holds an entry
    std::function<std::string(int)> text;
    bool decodesBytes; // the parser decodes the file (the string pool reads UTF-8 itself)
};

const std::vector<Pool>& Pools()
{
    static const std::vector<Pool> pools = {
        {"CZtStringPool::LoadXml", [](const QString& f) { return CZtStringPool::LoadXml(f); },
         [](int id) { return CZtStringPool::PoolMap()->contains(static_cast<unsigned int>(id)); },
         [](int id) { return CZtStringPool::PoolMap()->value(static_cast<unsigned int>(id)).m_strText; },
         false},
        {"CZtPixmapPool::LoadXml", [](const QString& f) { return CZtPixmapPool::LoadXml(f); },
         [](int id) { return CZtPixmapPool::PoolMap()->contains(static_cast<unsigned int>(id)); },
         [](int id) { return CZtPixmapPool::PoolMap()->value(static_cast<unsigned int>(id)).m_strText; },
         true},
        {"LoadLogoPool::LoadLogoTextXml", LoadLogoTable,
         [](int id) { return LogoMap().contains(QString::number(id)); },
         [](int id) { return LogoMap().value(QString::number(id)).toStdString(); }, true},
    };
    return pools;
}

} // namespace

TEST(XmlTable, DeepAndAmplifiedTablesAreRefusedAsParseErrors)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    struct Hostile
    {
        const char* name;
        QByteArray table;
        int id;
        bool kept; // the entry ends before the bound is passed
    };
    const std::vector<Hostile> tables = {
        {"40,000 levels deep", DeepTable(40000, 1), 1, true},
        {"one entity referenced 20,000 times", AmplifiedTable(100000, 20000, 2), 2, false},
        {"just past the depth bound", DeepTable(XmlTable::kMaxDepth, 3), 3, true},
    };
    for (const Pool& pool : Pools()) {
        int refused = 0;
        for (const Hostile& hostile : tables) {
            SCOPED_TRACE(std::string(pool.method) + ": " + hostile.name);
            ASSERT_TRUE(WriteFile("hostile.xml", hostile.table));
            EXPECT_EQ(pool.load("hostile.xml"), -1);
            ++refused;
            EXPECT_EQ(LogLinesWith(pool.method, "[ERROR]").filter("failed at line row :").size(), refused);
            EXPECT_EQ(pool.has(hostile.id), hostile.kept) << "entries before the bound are kept, no other";
        }
    }
}

TEST(XmlTable, TablesWithinTheBoundsStillLoad)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    for (const Pool& pool : Pools()) {
        SCOPED_TRACE(pool.method);
        // The root and the entry take two levels of the bound.
        ASSERT_TRUE(WriteFile("deep.xml", DeepTable(XmlTable::kMaxDepth - 2)));
        EXPECT_EQ(pool.load("deep.xml"), 0);
        EXPECT_EQ(pool.text(7), "seven");

        ASSERT_TRUE(WriteFile("entity.xml", AmplifiedTable(10, 100)));
        EXPECT_EQ(pool.load("entity.xml"), 0);
        EXPECT_EQ(pool.text(7), std::string(1000, 'x'));
        EXPECT_TRUE(LogLinesWith(pool.method, "[ERROR]").isEmpty());
    }
}

// Constructs that the document parser accepts but the streaming reader refuses,
// each followed by a nesting far deeper than the parser's stack allows. The
// document parser sees only the text before the fault, so the load fails as a
// parse error and keeps what came before the fault.
TEST(XmlTable, FaultsTheStreamingReaderStopsAtHideNothingBehindThem)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    struct Opening
    {
        const char* name;
        QByteArray prolog; // before the root
        QByteArray inRoot; // after the root's first entry
    };
    // Faults in the prolog first: the pools only grow, and entry 6 comes after them.
    const std::vector<Opening> openings = {
        {"version 1.1", "<?xml version=\"1.1\"?>", ""},
        {"version 2.0", "<?xml version=\"2.0\"?>", ""},
        {"unknown encoding name", "<?xml version=\"1.0\" encoding=\"x-no-such-codec\"?>", ""},
        {"second DOCTYPE", "<!DOCTYPE r><!DOCTYPE r>", ""},
        {"repeated attribute", "", "<b a=\"1\" a=\"2\">"},
        {"character reference 1", "", "&#1;"},
        {"lone surrogate reference", "", "&#xD800;"},
        {"raw control character", "", "\x01"},
        {"undeclared entity", "", "&undeclared;"},
    };
    const int depth = 100000;
    for (const Pool& pool : Pools()) {
        int refused = 0;
        for (const Opening& opening : openings) {
            SCOPED_TRACE(std::string(pool.method) + ": " + opening.name);
            const QByteArray table = opening.prolog + "<r><s id=\"6\" key=\"6\" image=\"six.png\">six</s>" +
                                     opening.inRoot + QByteArray("<a>").repeated(depth) +
                                     QByteArray("</a>").repeated(depth) +
                                     "<s id=\"7\" key=\"7\" image=\"seven.png\">seven</s></r>";
            ASSERT_TRUE(WriteFile("bypass.xml", table));
            EXPECT_EQ(pool.load("bypass.xml"), -1);
            ++refused;
            EXPECT_EQ(LogLinesWith(pool.method, "[ERROR]")
                          .filter(QRegularExpression("failed at line row : ?1 and column : ?[0-9]"))
                          .size(),
                      refused);
            EXPECT_EQ(pool.has(6), opening.prolog.isEmpty()) << "what came before the fault is kept";
            EXPECT_FALSE(pool.has(7)) << "nothing behind the fault is read";
        }
    }
}

// The entity bound counts references in the text the parsers decode, whatever
// its encoding: a table in UTF-16 or UTF-32 without a byte-order mark is
// decoded by the width of its first character.
TEST(XmlTable, EntityReferencesAreCountedInTheDecodedText)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    const std::vector<const char*> encodings = {"UTF-16LE", "UTF-16BE", "UTF-32LE"};
    const auto encode = [](const char* encoding, const QByteArray& table) {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        return QTextCodec::codecForName(encoding)->fromUnicode(QString::fromLatin1(table).constData(),
                                                               table.size(), &state);
    };
    for (const Pool& pool : Pools()) {
        for (const char* encoding : encodings) {
            SCOPED_TRACE(std::string(pool.method) + ": " + encoding);
            const QByteArray hostile = encode(encoding, AmplifiedTable(10000, 200)); // 2,000,000 characters
            ASSERT_FALSE(hostile.startsWith("\xFF\xFE") || hostile.startsWith("\xFE\xFF"));
            ASSERT_TRUE(WriteFile("wide.xml", hostile));
            EXPECT_EQ(pool.load("wide.xml"), -1);
            EXPECT_FALSE(pool.has(7));
        }
        if (!pool.decodesBytes) {
            continue; // the string pool reads UTF-8 only
        }
        // The same tables within the bound load: the decoding is right.
        for (const char* encoding : encodings) {
            SCOPED_TRACE(std::string(pool.method) + ": " + encoding + " within the bound");
            ASSERT_TRUE(WriteFile("wide.xml", encode(encoding, AmplifiedTable(10, 100))));
            EXPECT_EQ(pool.load("wide.xml"), 0);
            EXPECT_EQ(pool.text(7), std::string(1000, 'x'));
        }
    }
}

// Tables are read like every outside file: a FIFO, a device or a file above
// 16 MiB is refused before it is read, as an open failure, at once.
TEST(XmlTable, OnlyRegularFilesOfAtMost16MiBAreRead)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    const QString fifo = QDir::currentPath() + "/table.fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const qint64 bound = 16 * 1024 * 1024;
    for (const qint64 size : {bound, bound + 1}) {
        QFile sparse(QString("sparse-%1.xml").arg(size));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(size));
    }
    struct Input
    {
        QString path;
        bool refused;
        std::chrono::seconds deadline; // a hang guard; a refusal comes at once
    };
    const std::vector<Input> inputs = {
        {fifo, true, std::chrono::seconds(1)},
        {"/dev/zero", true, std::chrono::seconds(1)},
        {QString("sparse-%1.xml").arg(bound + 1), true, std::chrono::seconds(1)},
        // Read, and refused by the parse: zero bytes are no table.
        {QString("sparse-%1.xml").arg(bound), false, std::chrono::seconds(30)},
    };
    for (const Pool& pool : Pools()) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(pool.method) + ": " + input.path.toStdString());
            const std::string failure =
                testing_support::RunInChildWithin(input.deadline, [&pool, &input]() -> std::string {
                    if (pool.load(input.path) != -1) {
                        return "the load did not fail";
                    }
                    const QStringList open = LogLinesWith(pool.method, "Open " + input.path + " failed.");
                    if (open.size() != (input.refused ? 1 : 0) ||
                        open.filter("[ERROR]").size() != open.size()) {
                        return "open failures logged: " + open.join("\n").toStdString();
                    }
                    if (LogLinesWith(pool.method, "failed at line row :").isEmpty() != input.refused) {
                        return "parse failure logged or missing: " +
                               base_ui_test::ReadLogLines().join("\n").toStdString();
                    }
                    return "";
                });
            EXPECT_EQ(failure, "");
        }
    }
}

// The bound counts what the reader that builds the entries expands: the first
// of two declarations of a name, nothing of a declaration it does not read
// (one after an external parameter entity), nothing of a reference inside a
// declaration, and nothing of a declaration no entry uses; references in
// attribute values and in what a parameter entity expands to; and each copy
// of a default attribute that the DTD adds to an element.
TEST(XmlTable, TheBoundCountsWhatTheReaderExpands)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    const QByteArray x1000(1000, 'x');
    const QByteArray external = "<!ENTITY % ext SYSTEM \"ext.dtd\"> %ext; ";
    struct Case
    {
        const char* name;
        QByteArray declarations;
        QByteArray content;
        int result;
        std::string text; // the entry's text after a load that returned 0
    };
    const std::vector<Case> cases = {
        {"the first of two declarations, 2,000,000,000 characters",
         "<!ENTITY e \"" + QByteArray(100000, 'x') + "\"><!ENTITY e \"y\">",
         QByteArray("&e;").repeated(20000), -1, ""},
        {"the first of two declarations, 50,000,000 characters",
         "<!ENTITY e \"" + QByteArray(10000, 'x') + "\"><!ENTITY e \"y\">", QByteArray("&e;").repeated(5000),
         -1, ""},
        {"a declaration after an external parameter entity, never read",
         external + "<!ENTITY e \"" + QByteArray(100000, 'x') + "\">",
         "a" + QByteArray("&e;").repeated(20000) + "b", 0, "ab"},
        {"a small declaration after an external parameter entity, never read",
         external + "<!ENTITY e \"" + QByteArray(10000, 'x') + "\">", QByteArray("&e;").repeated(5000) + "c",
         0, "c"},
        {"one reference expanding to 800,000 characters",
         "<!ENTITY a \"" + x1000 + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(800) + "\">", "&b;", 0,
         std::string(800000, 'x')},
        {"a declaration no entry uses",
         "<!ENTITY a \"" + x1000 + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(2000) + "\">", "plain", 0,
         "plain"},
        {"one reference expanding past the bound",
         "<!ENTITY a \"" + x1000 + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(1100) + "\">", "&b;", -1,
         ""},
        {"two references sharing the bound",
         "<!ENTITY a \"" + x1000 + "\"><!ENTITY b \"" + QByteArray("&a;").repeated(500) + "\">", "&b;&b;", 0,
         std::string(1000000, 'x')},
        {"references in an attribute value, 2,000,000,000 characters",
         "<!ENTITY e \"" + QByteArray(100000, 'x') + "\">",
         "c<t a=\"" + QByteArray("&e;").repeated(20000) + "\"/>", -1, ""},
        {"references in an attribute value within the bound", "<!ENTITY e \"" + x1000 + "\">",
         "c<t a=\"&e;&e;\"/>", 0, "c"},
        {"a parameter entity expanding to references, 2,000,000,000 characters",
         "<!ENTITY e \"" + QByteArray(10000, 'x') + "\"><!ENTITY % p \"<!ATTLIST t d CDATA '" +
             QByteArray("&e;").repeated(100) + "'>\">" + QByteArray("%p;").repeated(2000),
         "c", -1, ""},
        {"a default attribute added to 1,000 elements",
         "<!ATTLIST t d CDATA \"" + QByteArray(10000, 'x') + "\">", "c" + QByteArray("<t/>").repeated(1000),
         -1, ""},
        {"a default attribute added to 100 elements, within the bound",
         "<!ATTLIST t d CDATA \"" + x1000 + "\">", "c" + QByteArray("<t/>").repeated(100), 0, "c"},
    };
    for (const Pool& pool : Pools()) {
        int id = 100;
        int refused = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pool.method) + ": " + c.name);
            ++id;
            ASSERT_TRUE(WriteFile("entities.xml", EntityTable(c.declarations, c.content, id)));
            EXPECT_EQ(pool.load("entities.xml"), c.result);
            if (c.result == 0) {
                EXPECT_TRUE(pool.has(id));
                EXPECT_EQ(pool.text(id).size(), c.text.size());
                EXPECT_TRUE(pool.text(id) == c.text);
            } else {
                ++refused;
                EXPECT_FALSE(pool.has(id)) << "the entry the bound cut short is not taken";
            }
            EXPECT_EQ(LogLinesWith(pool.method, "[ERROR]").filter("failed at line row :").size(), refused);
        }
    }
}

// Tables are read as they are stored: a carriage return byte is part of a
// wide character as often as of a line end. The pixmap pool and the product
// texts decode by byte-order mark or the width of the first character; the
// string pool reads UTF-8. Line ends of either kind read as one line feed.
TEST(XmlTable, TablesAreReadAsStoredInEveryEncoding)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    struct Encoding
    {
        const char* codec;
        bool mark;
    };
    const std::vector<Encoding> encodings = {
        {"UTF-16LE", false}, {"UTF-16LE", true},  {"UTF-16BE", false},
        {"UTF-16BE", true},  {"UTF-32LE", false}, {"UTF-32LE", true},
    };
    // U+4E0D, U+300D, U+010D and U+0D05 each hold a 0x0D byte in UTF-16 and UTF-32.
    const std::vector<QString> texts = {
        QString::fromUtf8("不要"),
        QString::fromUtf8("「引号」"),
        QString::fromUtf8("č"),
        QString::fromUtf8("അ"),
        QString::fromUtf8("first line\nsecond line"),
    };
    const auto table = [&texts](int firstId, const QString& lineEnd) {
        QString text = "<r>" + lineEnd;
        for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
            const QString number = QString::number(firstId + i);
            text += "<s id=\"" + number + "\" key=\"" + number + "\">" +
                    QString(texts[i]).replace("\n", lineEnd) + "</s>" + lineEnd;
        }
        return text + "</r>" + lineEnd;
    };
    int firstId = 1000;
    for (const Pool& pool : Pools()) {
        for (const char* lineEnd : {"\n", "\r\n"}) {
            if (!pool.decodesBytes) {
                // The string pool's own rule: UTF-8.
                SCOPED_TRACE(std::string(pool.method) + ": UTF-8, " + (lineEnd[1] ? "CRLF" : "LF"));
                firstId += 10;
                ASSERT_TRUE(WriteFile("encoded.xml", table(firstId, lineEnd).toUtf8()));
                ASSERT_EQ(pool.load("encoded.xml"), 0);
                for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
                    EXPECT_EQ(pool.text(firstId + i), texts[i].toStdString());
                }
                continue;
            }
            for (const Encoding& encoding : encodings) {
                SCOPED_TRACE(std::string(pool.method) + ": " + encoding.codec +
                             (encoding.mark ? " with" : " without") + " a mark, " +
                             (lineEnd[1] ? "CRLF" : "LF"));
                firstId += 10;
                const QString text = table(firstId, lineEnd);
                const QString marked = encoding.mark ? QChar(0xFEFF) + text : text;
                QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
                const QByteArray bytes = QTextCodec::codecForName(encoding.codec)
                                             ->fromUnicode(marked.constData(), marked.size(), &state);
                ASSERT_EQ(bytes.size() % (text.size() + (encoding.mark ? 1 : 0)), 0);
                ASSERT_TRUE(WriteFile("encoded.xml", bytes));
                ASSERT_EQ(pool.load("encoded.xml"), 0);
                for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
                    EXPECT_EQ(pool.text(firstId + i), texts[i].toStdString());
                }
            }
        }
    }
}

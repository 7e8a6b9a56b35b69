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

// An entry of id 7 wrapped in depth levels of <a>.
QByteArray DeepTable(int depth)
{
    return "<r><s id=\"7\" key=\"7\" image=\"seven.png\">seven</s>" + QByteArray("<a>").repeated(depth) +
           QByteArray("</a>").repeated(depth) + "</r>";
}

// One entity of size characters referenced count times.
QByteArray AmplifiedTable(int size, int count)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"" + QByteArray(size, 'x') +
           "\">]>\n<r><s id=\"7\" key=\"7\" image=\"seven.png\">" + QByteArray("&e;").repeated(count) +
           "</s></r>";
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
    };
    const std::vector<Hostile> tables = {
        {"40,000 levels deep", DeepTable(40000)},
        {"one entity referenced 20,000 times", AmplifiedTable(100000, 20000)},
        {"just past the depth bound", DeepTable(XmlTable::kMaxDepth)},
    };
    for (const Pool& pool : Pools()) {
        int refused = 0;
        for (const Hostile& hostile : tables) {
            SCOPED_TRACE(std::string(pool.method) + ": " + hostile.name);
            ASSERT_TRUE(WriteFile("hostile.xml", hostile.table));
            EXPECT_EQ(pool.load("hostile.xml"), -1);
            ++refused;
            EXPECT_EQ(LogLinesWith(pool.method, "[ERROR]").filter("failed at line row :").size(), refused);
            EXPECT_FALSE(pool.has(7)) << "nothing of a refused table is stored";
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

// Hostile tables: the string pool and the pixmap pool share one table parse,
// which refuses a table nested too deep for the parser's stack and a table
// whose entity references would expand without limit.
#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "base_ui/tools/pixmapitem.h"
#include "base_ui/tools/stringitem.h"
#include "base_ui/tools/xmltable.h"
#include "base_ui/tools/ztpixmappool.h"
#include "base_ui/tools/ztstringpool.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;
using base_ui_test::WriteFile;

namespace {

// An entry of id 7 wrapped in depth levels of <a>.
QByteArray DeepTable(int depth)
{
    return "<r><s id=\"7\" image=\"seven.png\">seven</s>" + QByteArray("<a>").repeated(depth) +
           QByteArray("</a>").repeated(depth) + "</r>";
}

// One entity of size characters referenced count times.
QByteArray AmplifiedTable(int size, int count)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"" + QByteArray(size, 'x') +
           "\">]>\n<r><s id=\"7\" image=\"seven.png\">" + QByteArray("&e;").repeated(count) + "</s></r>";
}

struct Pool
{
    const char* method;
    std::function<int(const QString&)> load;
    std::function<bool(int)> has; // true when the id holds an entry
    std::function<std::string(int)> text;
};

const std::vector<Pool>& Pools()
{
    static const std::vector<Pool> pools = {
        {"CZtStringPool::LoadXml", [](const QString& f) { return CZtStringPool::LoadXml(f); },
         [](int id) { return CZtStringPool::PoolMap()->contains(static_cast<unsigned int>(id)); },
         [](int id) { return CZtStringPool::PoolMap()->value(static_cast<unsigned int>(id)).m_strText; }},
        {"CZtPixmapPool::LoadXml", [](const QString& f) { return CZtPixmapPool::LoadXml(f); },
         [](int id) { return CZtPixmapPool::PoolMap()->contains(static_cast<unsigned int>(id)); },
         [](int id) { return CZtPixmapPool::PoolMap()->value(static_cast<unsigned int>(id)).m_strText; }},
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
            EXPECT_EQ(LogLinesWith(pool.method, "[ERROR]").filter("Parse file failed at line row :").size(),
                      refused);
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

#pragma once
// The process-wide map behind a resource pool: entries by id, filled from XML
// tables. Created on first use, only grows, never freed; GUI thread only, no locks.
#include <QDebug>
#include <QMap>

#include "base_ui/tools/xmltable.h"

template <typename Item> class TablePool
{
public:
    using Map = QMap<unsigned int, Item>;

    static Map* PoolMap()
    {
        // Never freed: entries live until the process ends.
        static Map* const map = new Map();
        return map;
    }

    enum class Lookup
    {
        Empty, // the pool holds nothing
        Absent,
        Found,
    };

    // Resets item, then copies the entry of id into it when the pool holds one.
    static Lookup GetItem(int id, Item& item)
    {
        item.clear();
        const Map* map = PoolMap();
        if (map->isEmpty()) {
            return Lookup::Empty;
        }
        const auto found = map->constFind(static_cast<unsigned int>(id));
        if (found == map->constEnd()) {
            return Lookup::Absent;
        }
        item = found.value();
        return Lookup::Found;
    }

    // A table visit that stores each "s" element, as read makes it, under its
    // "id" (0 when absent or not a number; a later entry replaces an earlier
    // one), and reports every other element on the debug output.
    static XmlTable::Visit Entries(Item (*read)(const XmlTable::Entry&))
    {
        return [read](const XmlTable::Entry& element) {
            if (element.name == "s") {
                const int id = element.attribute("id").toInt(nullptr, 10);
                PoolMap()->insert(static_cast<unsigned int>(id), read(element));
            } else {
                QMessageLogger().debug() << element.name << ":" << element.text;
            }
        };
    }
};

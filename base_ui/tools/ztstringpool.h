#pragma once
// The process-wide table of UI strings by id, filled from XML string tables.
// Created on first use, only grows, never freed; GUI thread only, no locks.
#include <QMap>
#include <QString>

#include "base_ui/tools/stringitem.h"

class CZtStringPool
{
public:
    // 0 when the table was read; -1 for an empty or missing name, an open or
    // parse failure (entries before a parse error are kept) or a null document.
    static int LoadXml(QString fileName);
    // Fills item (empty entry when the id is not held); -1 only when the pool is empty.
    static int GetItem(int id, StringItem& item);
    static QMap<unsigned int, StringItem>* PoolMap();

private:
    CZtStringPool() = delete;
};

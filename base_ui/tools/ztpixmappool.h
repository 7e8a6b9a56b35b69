#pragma once
// The process-wide table of image descriptions by id, filled from XML files.
// Created on first use, only grows, never freed; GUI thread only, no locks.
#include <QMap>
#include <QString>

#include "base_ui/tools/pixmapitem.h"

class CZtPixmapPool
{
public:
    // 0 when the file was read; -1 for an empty name, an open or parse failure
    // (entries before a parse error are kept) or a null document.
    static int LoadXml(QString fileName);
    // Fills item (empty entry first); 0 when the id is held, else -1.
    static int GetItem(int id, PixmapItem& item);
    static QMap<unsigned int, PixmapItem>* PoolMap();

private:
    CZtPixmapPool() = delete;
};

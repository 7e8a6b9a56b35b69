#pragma once
// The lasting record of one tree entry: it keeps the marks, the expansion and
// the cached listing while the folder above it is collapsed.
#include <QString>
#include <list>
#include <memory>

#include "folvane_ui/folderlisting.h"
#include "folvane_ui/folvanetypes.h"

struct TreeRecord;
// A record owns its children; the list order is the display order.
using TreeRecordList = std::list<std::unique_ptr<TreeRecord>>;

struct TreeRecord
{
    QString strName;
    QString strPath;
    bool bChecked = false;
    bool bExpanded = false;
    bool bPartial = false;
    bool bHidden = false;
    bool bLoaded = false;
    ENUM_NODE_TYPE eType = NODE_UNSET;
    std::unique_ptr<folvane::FolderListing> pEntries; // the folder's listing as last read; null when none
    std::unique_ptr<TreeRecordList> pChildren;        // null until the entry is given children

    // The record's own fields without its listing and children.
    TreeRecord detachedCopy() const
    {
        TreeRecord copy;
        copy.strName = strName;
        copy.strPath = strPath;
        copy.bChecked = bChecked;
        copy.bExpanded = bExpanded;
        copy.bPartial = bPartial;
        copy.bHidden = bHidden;
        copy.bLoaded = bLoaded;
        copy.eType = eType;
        return copy;
    }

    // Drops the cached listing and every descendant record; the record itself stays.
    void freeChildren()
    {
        pEntries.reset();
        pChildren.reset();
    }
};

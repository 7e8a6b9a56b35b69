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
    // A record lives as long as its entry is known, one per listed entry: the
    // flags share one byte, which keeps a record at 40 bytes instead of 48.
    TreeRecord() : bChecked(false), bExpanded(false), bPartial(false), bHidden(false), bLoaded(false) {}
    TreeRecord(TreeRecord&&) = default;
    TreeRecord& operator=(TreeRecord&&) = default;

    QString strName;
    QString strPath;
    std::unique_ptr<folvane::FolderListing> pEntries; // the folder's listing as last read; null when none
    std::unique_ptr<TreeRecordList> pChildren;        // null until the entry is given children
    ENUM_NODE_TYPE eType = NODE_UNSET;
    bool bChecked : 1;
    bool bExpanded : 1;
    bool bPartial : 1;
    bool bHidden : 1;
    bool bLoaded : 1;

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

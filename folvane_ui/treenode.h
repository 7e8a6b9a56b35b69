#pragma once
// The display node of one tree entry; it exists only while its parent is
// expanded. A node owns its child nodes, never the records it points to.
#include <QPixmap>
#include <QString>
#include <list>
#include <memory>

#include "folvane_ui/folvanetypes.h"
#include "folvane_ui/pickergeometry.h"
#include "folvane_ui/treerecord.h"

struct TreeNode;

// A node's icon, held only once its row has been bound: most nodes never get
// a row, so they carry a pointer instead of a whole pixmap. GUI thread only.
class NodeIcon
{
public:
    NodeIcon() = default;
    NodeIcon& operator=(const QPixmap& pixmap)
    {
        m_pPixmap = std::make_unique<QPixmap>(pixmap);
        return *this;
    }
    operator QPixmap() const { return m_pPixmap ? *m_pPixmap : QPixmap(); }
    bool isNull() const { return !m_pPixmap || m_pPixmap->isNull(); }
    qint64 cacheKey() const { return m_pPixmap ? m_pPixmap->cacheKey() : 0; }

private:
    std::unique_ptr<QPixmap> m_pPixmap;
};

using TreeNodeList = std::list<std::unique_ptr<TreeNode>>;

struct TreeNode
{
    // Pointers and strings first, then the narrow fields: a node in the fewest bytes.
    QString strName;
    QString strPath;
    TreeRecord* pRecord = nullptr; // held by the parent record's list, or by pOwnedRecord
    TreeNode* pParent = nullptr;
    std::unique_ptr<TreeNodeList> pChildren; // null until the node is given children
    // A record that no parent record holds (made for a node that had none).
    std::unique_ptr<TreeRecord> pOwnedRecord;
    // The file system's icon, looked up once when the row is first bound.
    NodeIcon pixIcon;

    int nDepth = 0;
    ENUM_NODE_TYPE eType = NODE_UNSET;
    int nIconKind = 1; // 1: the file system's icon for strPath; 0: the Computer icon
    int nRowWidth = folvane::kRowWidth;
    bool bExpanded = false;
    bool bChecked = false;
    bool bLoaded = false;
    bool bHidden = false;
    bool bPartial = false;
    bool bIconLooked = false;

    // Every mark is written to the node and to its record alike.
    void setMarks(bool checked, bool partial)
    {
        bChecked = checked;
        bPartial = partial;
        if (pRecord != nullptr) {
            pRecord->bChecked = checked;
            pRecord->bPartial = partial;
        }
    }

    // A new node below parent (a top node when parent is null). With makeRecord,
    // fromRecord and detachedCopy the only places that fill a node.
    static std::unique_ptr<TreeNode> make(TreeNode* parent, const QString& name, const QString& path,
                                          ENUM_NODE_TYPE type)
    {
        auto node = std::make_unique<TreeNode>();
        node->pParent = parent;
        node->nDepth = parent != nullptr ? parent->nDepth + 1 : 0;
        node->strName = name;
        node->strPath = path;
        node->eType = type;
        return node;
    }

    // A node that shows an existing record, below parent.
    static std::unique_ptr<TreeNode> fromRecord(TreeRecord* record, TreeNode* parent)
    {
        auto node = make(parent, record->strName, record->strPath, record->eType);
        node->bExpanded = record->bExpanded;
        node->bLoaded = record->bLoaded;
        node->bChecked = record->bChecked;
        node->bPartial = record->bPartial;
        node->bHidden = record->bHidden;
        node->pRecord = record;
        return node;
    }

    // The node's own fields without its links (parent, children, record, icon):
    // the copy of a folder that a load works on away from the live tree.
    static std::unique_ptr<TreeNode> detachedCopy(const TreeNode& live)
    {
        auto node = make(nullptr, live.strName, live.strPath, live.eType);
        node->nDepth = live.nDepth;
        node->nIconKind = live.nIconKind;
        node->nRowWidth = live.nRowWidth;
        node->bExpanded = live.bExpanded;
        node->bChecked = live.bChecked;
        node->bLoaded = live.bLoaded;
        node->bHidden = live.bHidden;
        node->bPartial = live.bPartial;
        return node;
    }

    // A lasting record of what the node shows; the node points at it, the caller keeps it.
    std::unique_ptr<TreeRecord> makeRecord()
    {
        auto record = std::make_unique<TreeRecord>();
        record->strName = strName;
        record->strPath = strPath;
        record->bChecked = bChecked;
        record->bPartial = bPartial;
        record->bHidden = bHidden;
        record->eType = eType;
        pRecord = record.get();
        return record;
    }
};

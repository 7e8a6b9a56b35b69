// Listing a folder the first time, and rebuilding a listed folder's children
// from its records, merged with a fresh listing when it changed on disk, so
// that marks and expansions survive. Runs on the job's own copy of the folder
// node and record (see folderloadjob.h); nothing here reaches the live tree.
#include "folvane_ui/folderloadjob.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "folvane_ui/checkmarks.h"
#include "folvane_ui/folvanelisting.h"

namespace {

// While a folder is not partial its mark is the whole truth about its
// children; a partial folder's children keep their own.
void takeMarks(TreeNode* child, const TreeNode* folder)
{
    if (!folder->bPartial) {
        child->setMarks(folder->bChecked, false);
    } else if (child->pRecord != nullptr) {
        child->bChecked = child->pRecord->bChecked;
        child->bPartial = child->pRecord->bPartial;
    }
}

} // namespace

CFolderLoadJob::CFolderLoadJob(TreeNode* live, Inputs inputs)
    : m_pTarget(live), m_in(std::move(inputs)), m_bRefresh(live->bLoaded),
      m_pNode(TreeNode::detachedCopy(*live))
{
    Q_ASSERT(m_in.pStop != nullptr);
    if (TreeRecord* record = live->pRecord) {
        m_record = record->detachedCopy();
        if (m_bRefresh) {
            // A refresh works on the records below the folder: they go with the job.
            m_record.pEntries = std::move(record->pEntries);
            m_record.pChildren = std::move(record->pChildren);
        }
        m_pNode->pRecord = &m_record;
    }
    if (m_bRefresh) {
        // A refresh frees the old child nodes before it makes new ones.
        live->pChildren.reset();
    }
}

CFolderLoadJob::CFolderLoadJob(TreeNode* live, std::vector<QString> folderPaths, Inputs inputs)
    : m_pTarget(live), m_in(std::move(inputs)), m_bRefresh(false), m_bRetype(true),
      m_folderPaths(std::move(folderPaths)), m_pNode(TreeNode::detachedCopy(*live))
{
    Q_ASSERT(m_in.pStop != nullptr);
}

void CFolderLoadJob::run()
{
    if (!m_strTestPath.isEmpty() && folvane::isDirEmpty(m_strTestPath, m_in.rules.nShowFiles, m_in.rules)) {
        m_bFoundEmpty = true;
        return;
    }
    if (m_bRetype) {
        m_types = folvane::folderTypes(m_folderPaths, m_in.rules, m_in.pStop);
    } else if (m_bRefresh) {
        refreshInto(m_pNode.get(), &m_rows);
    } else {
        loadChildren(m_pNode.get());
    }
}

void CFolderLoadJob::spliceInto(TreeNode* live, RootLists* roots)
{
    Q_ASSERT(live == m_pTarget);
    if (m_bRetype) {
        return; // nothing of the tree went with the job
    }
    if (m_pNode->pOwnedRecord) {
        // The folder had no record: the listing made one.
        Q_ASSERT(live->pRecord == nullptr);
        live->pOwnedRecord = std::move(m_pNode->pOwnedRecord);
        live->pRecord = live->pOwnedRecord.get();
    } else if (TreeRecord* record = live->pRecord) {
        if (m_bRefresh) {
            record->eType = m_record.eType;
            record->pEntries = std::move(m_record.pEntries);
            record->pChildren = std::move(m_record.pChildren);
        } else if (m_bListed) {
            record->pEntries = std::move(m_record.pEntries);
            if (m_pNode->pChildren) {
                record->pChildren = std::move(m_record.pChildren);
            }
        }
    }
    if (m_bRefresh) {
        live->eType = m_pNode->eType;
        live->setMarks(m_pNode->bChecked, m_pNode->bPartial);
        if (m_pNode->nIconKind == 0) {
            *roots = m_in.roots;
        }
    }
    if (replacesRows()) {
        live->pChildren = std::move(m_pNode->pChildren);
        if (live->pChildren) {
            for (const std::unique_ptr<TreeNode>& child : *live->pChildren) {
                child->pParent = live;
            }
        }
    }
}

void CFolderLoadJob::loadChildren(TreeNode* node)
{
    auto listing = std::make_unique<folvane::FolderListing>();
    if (!listing->read(node->strPath, m_in.rules.nShowFiles)) {
        return;
    }
    m_bListed = true;
    TreeRecord* record = node->pRecord;
    if (record == nullptr) {
        node->pOwnedRecord = node->makeRecord();
        record = node->pOwnedRecord.get();
        record->bExpanded = node->bExpanded;
    }
    record->pEntries = std::move(listing);
    if (record->pEntries->holdsNothing()) {
        record->pEntries.reset();
        return;
    }
    node->pChildren = std::make_unique<TreeNodeList>();
    record->pChildren = std::make_unique<TreeRecordList>();

    // Descending names, each child to the front: the lists end in ascending order.
    const folvane::FolderListing& entries = *record->pEntries;
    std::vector<TreeNode*> folders;
    for (const folvane::ListedEntry& entry : entries.entries()) {
        if (stopRequested()) {
            break;
        }
        const QString& name = entry.fileName();
        if (folvane::isDotOrDotDot(name)) {
            continue;
        }
        bool skip = false;
        const ENUM_NODE_TYPE type =
            folvane::entryKind(entry, folvane::EntryPass::FirstListing, m_in.rules, &skip);
        if (skip) {
            continue;
        }
        std::unique_ptr<TreeNode> child = TreeNode::make(node, name, entries.filePath(entry), type);
        child->bChecked = node->bChecked;
        child->bHidden = entry.isHidden();
        child->nRowWidth = m_in.measure.widthOf(child.get());
        auto childRecord = child->makeRecord();
        if (type == NODE_DIR) {
            folders.push_back(child.get());
        }
        if (m_in.rules.shows(child->bHidden)) {
            m_rows.push_back(child.get());
        }
        node->pChildren->push_front(std::move(child));
        record->pChildren->push_front(std::move(childRecord));
    }
    testFolders(folders, false);
    std::reverse(m_rows.begin(), m_rows.end());
}

void CFolderLoadJob::testFolders(const std::vector<TreeNode*>& folders, bool kept)
{
    std::vector<QString> paths;
    paths.reserve(folders.size());
    for (const TreeNode* folder : folders) {
        paths.push_back(folvane::emptinessTestPath(folder));
    }
    const std::vector<ENUM_NODE_TYPE> types =
        folvane::folderTypes(paths, m_in.rules, m_in.pStop, m_in.nTestBudget);
    // A test the stop left out keeps the folder a folder.
    const bool stopped = stopRequested();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ENUM_NODE_TYPE type = types[i];
        if (type == NODE_UNSET) {
            if (stopped) {
                continue;
            }
            m_undecided.push_back(folders[i]);
            if (kept) {
                continue;
            }
            type = NODE_EMPTY_DIR;
        }
        folders[i]->eType = type;
        folders[i]->pRecord->eType = type;
    }
}

void CFolderLoadJob::refreshInto(TreeNode* node, std::vector<TreeNode*>* rows)
{
    node->pChildren.reset();
    // Closing: every level returns at once, and what was built so far stays.
    if (stopRequested()) {
        return;
    }
    if (node->nIconKind == 0) {
        refreshRootInto(node, rows);
        return;
    }
    if (node->pRecord == nullptr) {
        return;
    }
    FreshRead again = readAgain(node, m_in.rules.nShowFiles);
    if (again.unchanged) {
        if (again.fresh) {
            // The same names as the system gives them now: the next raw read matches it.
            node->pRecord->pEntries = std::move(again.fresh);
        }
        refreshUnchangedInto(node, *node->pRecord->pEntries, rows);
        return;
    }
    refreshChangedInto(node, std::move(again.fresh), rows);
}

CFolderLoadJob::FreshRead CFolderLoadJob::readAgain(const TreeNode* node, int showFiles)
{
    FreshRead again;
    auto fresh = std::make_unique<folvane::FolderListing>();
    const TreeRecord* record = node->pRecord;
    if (record == nullptr || !record->pEntries) {
        if (fresh->read(node->strPath, showFiles)) {
            again.fresh = std::move(fresh);
        }
        return again;
    }
    // Both name the same folder, so equal names are equal paths.
    switch (record->pEntries->reread(node->strPath, showFiles, fresh.get())) {
    case folvane::FolderListing::Reread::Unchanged:
        again.unchanged = true;
        break;
    case folvane::FolderListing::Reread::Listed:
        again.unchanged = fresh->sameNames(*record->pEntries);
        again.fresh = std::move(fresh);
        break;
    case folvane::FolderListing::Reread::Missing:
        break;
    }
    return again;
}

bool CFolderLoadJob::isListUnchanged(const TreeNode* node, int showFiles)
{
    return readAgain(node, showFiles).unchanged;
}

std::unique_ptr<TreeNode> CFolderLoadJob::nodeFromRecord(TreeRecord* record, TreeNode* parent) const
{
    std::unique_ptr<TreeNode> node = TreeNode::fromRecord(record, parent);
    node->nRowWidth = m_in.measure.widthOf(node.get());
    return node;
}

void CFolderLoadJob::placeRefreshedChild(TreeNode* child, bool hidden, std::vector<TreeNode*>* rows)
{
    if (!m_in.rules.bShowHidden) {
        child->bHidden = hidden;
        child->pRecord->bHidden = hidden;
        if (hidden) {
            return;
        }
    }
    rows->push_back(child);
    // Its subtree follows its row.
    if (child->bExpanded && child->pRecord->eType == NODE_DIR) {
        refreshInto(child, rows);
    }
}

void CFolderLoadJob::refreshUnchangedInto(TreeNode* node, const folvane::FolderListing& listing,
                                          std::vector<TreeNode*>* rows)
{
    node->pChildren = std::make_unique<TreeNodeList>();
    TreeRecord* record = node->pRecord;
    bool stopped = false;
    // The listing names every record's entry: each record's entry is found by
    // walking both in descending order, and what the listing says is used.
    const std::vector<folvane::ListedEntry>& entries = listing.entries();
    std::size_t at = 0;
    const auto entryOf = [&](const QString& name) -> const folvane::ListedEntry* {
        while (at < entries.size() && entries[at].fileName() != name) {
            ++at;
        }
        return at < entries.size() ? &entries[at] : nullptr;
    };
    std::vector<TreeNode*> folders;
    std::vector<bool> hidden; // per child, in descending order
    if (record->pChildren) {
        TreeRecordList& records = *record->pChildren;
        for (auto it = records.end(); it != records.begin();) {
            if (stopRequested()) {
                stopped = true;
                break;
            }
            --it;
            TreeRecord* r = it->get();
            const folvane::ListedEntry* entry = entryOf(r->strName);
            if (entry == nullptr) {
                it = records.erase(it); // its entry has gone
                at = 0;
                continue;
            }
            if (r->eType == NODE_FILE && !m_in.rules.passesSuffixFilter(*entry)) {
                continue;
            }
            std::unique_ptr<TreeNode> child = nodeFromRecord(r, node);
            takeMarks(child.get(), node);
            if (isFolderLike(r->eType)) {
                // A kept record: only whether it is empty is looked at again.
                folders.push_back(child.get());
            }
            hidden.push_back(entry->isHidden());
            node->pChildren->push_front(std::move(child));
        }
    }
    testFolders(folders, true);
    std::size_t i = hidden.size();
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        placeRefreshedChild(child.get(), hidden[--i], rows);
    }
    if (!stopped) {
        CCheckMarks(m_in.rules).updateNodeState(node);
    }
}

void CFolderLoadJob::refreshChangedInto(TreeNode* node, std::unique_ptr<folvane::FolderListing> fresh,
                                        std::vector<TreeNode*>* rows)
{
    TreeRecord* record = node->pRecord;
    record->pEntries.reset();
    if (!fresh) {
        return; // gone: it stays expanded without children
    }
    record->pEntries = std::move(fresh);
    if (record->pEntries->holdsNothing()) {
        record->freeChildren();
        node->eType = NODE_EMPTY_DIR;
        record->eType = NODE_EMPTY_DIR;
        return;
    }
    node->pChildren = std::make_unique<TreeNodeList>();
    if (!record->pChildren) {
        record->pChildren = std::make_unique<TreeRecordList>();
    }

    // The listing descends; the records ascend by path, so they are walked from the end.
    // Everything from the cursor on has been matched or made.
    TreeRecordList& records = *record->pChildren;
    const folvane::FolderListing& listing = *record->pEntries;
    auto cursor = records.end();
    struct Made
    {
        TreeNode* node;
        bool isNew;
        bool hidden;
    };
    std::vector<Made> made; // in descending order
    std::vector<TreeNode*> folders;
    bool stopped = false;
    for (const folvane::ListedEntry& entry : listing.entries()) {
        if (stopRequested()) {
            stopped = true;
            break;
        }
        if (folvane::isDotOrDotDot(entry.fileName()) ||
            (entry.isFile() && !m_in.rules.passesSuffixFilter(entry))) {
            continue;
        }
        // Every record below the folder was made from one of its listings: its path is
        // the folder's prefix and its name, so names compare as paths do.
        const QString& name = entry.fileName();
        for (;;) {
            if (cursor != records.begin()) {
                TreeRecord* before = std::prev(cursor)->get();
                Q_ASSERT(before->strPath == listing.filePath(entry).chopped(name.size()) + before->strName);
                const int order = QString::compare(before->strName, name, Qt::CaseSensitive);
                if (order == 0) {
                    std::unique_ptr<TreeNode> child = nodeFromRecord(before, node);
                    takeMarks(child.get(), node);
                    made.push_back({child.get(), false, entry.isHidden()});
                    node->pChildren->push_front(std::move(child));
                    --cursor;
                    break;
                }
                if (order > 0) {
                    records.erase(std::prev(cursor)); // its entry has vanished
                    continue;
                }
            }
            // A new entry, directly before the cursor, classified as a first listing
            // classifies it: what it leaves out gets no record.
            bool skip = false;
            const ENUM_NODE_TYPE type =
                folvane::entryKind(entry, folvane::EntryPass::FirstListing, m_in.rules, &skip);
            if (skip) {
                break;
            }
            std::unique_ptr<TreeNode> child = TreeNode::make(node, name, listing.filePath(entry), type);
            child->bHidden = entry.isHidden();
            child->nRowWidth = m_in.measure.widthOf(child.get());
            auto childRecord = child->makeRecord();
            if (!node->bPartial) {
                child->setMarks(node->bChecked, false);
            }
            if (type == NODE_DIR) {
                folders.push_back(child.get());
            }
            cursor = records.insert(cursor, std::move(childRecord));
            made.push_back({child.get(), true, child->bHidden});
            node->pChildren->push_front(std::move(child));
            break;
        }
    }
    if (!stopped) {
        records.erase(records.begin(), cursor); // their entries have vanished
    }
    testFolders(folders, false);

    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        TreeNode* child = it->node;
        if (!it->isNew) {
            placeRefreshedChild(child, it->hidden, rows);
        } else if (m_in.rules.shows(child->bHidden)) {
            rows->push_back(child);
        }
    }
    if (!stopped) {
        CCheckMarks(m_in.rules).updateNodeState(node);
    }
}

void CFolderLoadJob::refreshRootInto(TreeNode* root, std::vector<TreeNode*>* rows)
{
    const bool unchanged = folvane::rebuildRootLists(&m_in.roots, m_in.strDesktopName);
    root->pChildren = std::make_unique<TreeNodeList>();
    TreeRecord* rootRecord = root->pRecord;
    if (rootRecord == nullptr) {
        return;
    }
    if (!rootRecord->pChildren) {
        rootRecord->pChildren = std::make_unique<TreeRecordList>();
    }
    TreeRecordList& records = *rootRecord->pChildren;

    const auto place = [&](TreeRecord* r) {
        std::unique_ptr<TreeNode> child = nodeFromRecord(r, root);
        child->bHidden = false;
        takeMarks(child.get(), root);
        TreeNode* raw = child.get();
        root->pChildren->push_back(std::move(child));
        rows->push_back(raw);
        if (raw->bExpanded && r->eType == NODE_DIR) {
            refreshInto(raw, rows);
        }
    };

    if (unchanged) {
        for (const std::unique_ptr<TreeRecord>& r : records) {
            if (stopRequested()) {
                return;
            }
            place(r.get());
        }
        return;
    }

    // The root level is in the shell's order, not sorted: records are matched by path.
    const QStringList& paths = m_in.roots.listRootPaths;
    const QStringList& names = m_in.roots.listRootNames;
    QHash<QString, TreeRecordList::iterator> byPath;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!byPath.contains((*it)->strPath)) {
            byPath.insert((*it)->strPath, it);
        }
    }
    TreeRecordList fresh;
    std::vector<TreeNode*> folders; // new entries to test
    for (int i = 0; i < paths.size(); ++i) {
        if (stopRequested()) {
            break;
        }
        const QString& path = paths.at(i);
        const auto found = byPath.find(path);
        if (found != byPath.end()) {
            const TreeRecordList::iterator it = found.value();
            byPath.erase(found);
            fresh.splice(fresh.end(), records, it);
            place(it->get());
            continue;
        }
        const QString name = i < names.size() ? names.at(i) : QString();
        std::unique_ptr<TreeNode> child;
        if (m_in.roots.listNetDrivePaths.contains(path)) {
            child = TreeNode::make(root, name, path, NODE_NET_DRIVE);
        } else {
            child = TreeNode::make(root, name, QFileInfo(path).filePath(),
                                   folvane::rootEntryKind(path, m_in.rules));
            if (child->eType == NODE_DIR) {
                folders.push_back(child.get());
            }
        }
        child->nRowWidth = m_in.measure.widthOf(child.get());
        auto childRecord = child->makeRecord();
        if (!root->bPartial) {
            child->setMarks(root->bChecked, false);
        }
        fresh.push_back(std::move(childRecord));
        rows->push_back(child.get());
        root->pChildren->push_back(std::move(child));
    }
    testFolders(folders, false);
    if (stopRequested()) {
        // Closing: nothing may be lost on the way out.
        fresh.splice(fresh.end(), records);
    }
    records.swap(fresh); // what was not matched has vanished
}

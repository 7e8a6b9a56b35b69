// Folder loading: the first listing of a folder into nodes and records, the
// choice between listing inline and on the loader thread, the loader thread
// itself, and collapsing a folder again.
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/folvanelisting.h"
#include "foundation/exception.h"
#include "foundation/thread.h"
#include "platform/sysinfo.h"

namespace {

constexpr int kRowHeight = 22;
constexpr int kRowWidth = 485;
// More entries in the emptiness listing, or more loaded records, go to the loader thread.
constexpr int kInlineLimit = 100;

} // namespace

void CFolvaneWidget::takeLoadSnapshot()
{
    // A font of its own, not one that shares its data with the widgets the GUI thread paints.
    QFont font;
    // The trip through text builds a font with data of its own; a plain copy would go on sharing
    // it with the font that rowFont returns.
    font.fromString(CFolvaneItem::rowFont().toString());
    m_fontLoad = font;
    m_rowWidthBound.setFont(m_fontLoad);
}

int CFolvaneWidget::rowWidthOf(const TreeNode* node) const
{
    // The widest layout adds 85 pixels and 21 per level to the name.
    if (m_rowWidthBound.fits(node->strName, kRowWidth - 85 - 21 * node->nDepth)) {
        // At depth 2 the name may take 485 - 85 - 42 = 358 pixels; if the bound says it fits, the
        // row gets the standard width and calcRowWidth is not called.
        return kRowWidth;
    }
    return CFolvaneItem::calcRowWidth(node, m_nMultiSelect, m_nCheckMode, m_fontLoad);
}

bool CFolvaneWidget::passesSuffixFilter(const QFileInfo& entry) const
{
    // The part after the last dot is compared in exact case: "a.tar.gz" is tested as "gz", and a
    // "GZ" in the list does not match it.
    return !m_bSuffixFilter || m_listSuffixFilter.contains(entry.suffix(), Qt::CaseSensitive);
}

// Runs on the GUI thread or on the loader thread and leaves bLoaded to its caller:
// slt_openOrCloseDir sets it after an inline load, slt_addFinish after a threaded one.
void CFolvaneWidget::loadChildren(TreeNode* node)
{
    if (node == nullptr) {
        return;
    }
    // A folder loaded before must not reach the code below, which replaces the child records and
    // would lose the marks in them.
    if (node->bLoaded) {
        refreshChildren(node);
        updateNodeState(m_pRootNode.get());
        return;
    }
    QFileInfoList listing;
    if (!folvane::listFolder(node->strPath, m_nShowFiles, &listing)) {
        return;
    }
    TreeRecord* record = node->pRecord;
    // This record belongs to the node, while those made for the children below go into their
    // parent record's list and outlive the child nodes. bExpanded is copied because a click could
    // set it on the node alone.
    if (record == nullptr) {
        node->pOwnedRecord = node->makeRecord();
        record = node->pOwnedRecord.get();
        record->bExpanded = node->bExpanded;
    }
    record->pEntries = std::make_unique<QFileInfoList>(std::move(listing));
    if (folvane::holdsNothing(*record->pEntries)) {
        record->pEntries.reset();
        return;
    }

    // Whatever an interrupted earlier listing left goes first, with its rows.
    removeSubtreeRows(node);
    // The rows hold plain pointers to child nodes and this assignment frees any old ones, so the
    // rows had to be removed before it.
    node->pChildren = std::make_unique<TreeNodeList>();
    record->pChildren = std::make_unique<TreeRecordList>();

    // Descending names, each child to the front: the lists end in ascending order.
    std::vector<TreeNode*> rows;
    for (const QFileInfo& entry : *record->pEntries) {
        if (stopRequested()) {
            break;
        }
        const QString name = entry.fileName();
        if (folvane::isDotOrDotDot(name)) {
            continue;
        }
        ENUM_NODE_TYPE type;
        if (entry.isDir() && entry.isExecutable()) {
            // isDirEmpty can overwrite m_nEntryCount with this subfolder's count, so needAsyncLoad
            // has to read the clicked folder's count before loading starts.
            type = isDirEmpty(entry.filePath(), m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR;
        } else if (entry.isFile() && entry.isReadable() && passesSuffixFilter(entry)) {
            type = NODE_FILE;
        } else {
            continue;
        }
        auto child = std::make_unique<TreeNode>();
        child->strName = name;
        child->strPath = entry.filePath();
        child->pParent = node;
        child->nDepth = node->nDepth + 1;
        child->eType = type;
        // A checked folder hands its mark on to the children listed now; a partial mark is not
        // passed on.
        child->bChecked = node->bChecked;
        child->bHidden = entry.isHidden();
        child->nRowWidth = rowWidthOf(child.get());

        auto childRecord = child->makeRecord();

        if (m_bShowHidden || !child->bHidden) {
            rows.push_back(child.get());
        }
        node->pChildren->push_front(std::move(child));
        record->pChildren->push_front(std::move(childRecord));
    }
    // The rows were gathered in listing order: c, b, a becomes a, b, c, to match the child lists.
    std::reverse(rows.begin(), rows.end());
    insertRowsBelow(node, rows);
}

void CFolvaneWidget::insertRowsBelow(TreeNode* node, const std::vector<TreeNode*>& rows)
{
    if (rows.empty()) {
        return;
    }
    // Found once per listing; the rows then go in with one insertion.
    const auto at = std::find(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), node);
    if (at == m_vecVisibleNodes.end()) {
        return;
    }
    m_vecVisibleNodes.insert(at + 1, rows.begin(), rows.end());
}

void CFolvaneWidget::removeSubtreeRows(TreeNode* node)
{
    const auto at = std::find(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), node);
    if (at != m_vecVisibleNodes.end()) {
        // The shown subtree is the run of deeper rows right below the node's row.
        auto end = at + 1;
        // With depths 1, 2, 3, 2, 1 from the node's row on, the scan stops at the second 1 and
        // three rows go. This needs the rows of a subtree to stay together, as insertRowsBelow
        // places them.
        while (end != m_vecVisibleNodes.end() && (*end)->nDepth > node->nDepth) {
            ++end;
        }
        m_vecVisibleNodes.erase(at + 1, end);
        return;
    }
    // The node has no row, so neither may anything below it.
    const auto below = [node](const TreeNode* row) {
        // The parent links of the rows are read here, so the nodes must still be alive:
        // loadChildren and collapseNode free them only afterwards.
        for (const TreeNode* up = row->pParent; up != nullptr; up = up->pParent) {
            if (up == node) {
                return true;
            }
        }
        return false;
    };
    m_vecVisibleNodes.erase(std::remove_if(m_vecVisibleNodes.begin(), m_vecVisibleNodes.end(), below),
                            m_vecVisibleNodes.end());
}

// Relies on two numbers prepared by slt_openOrCloseDir: the entry count left by isDirEmpty, and
// m_nLoadedCount set back to 0.
bool CFolvaneWidget::needAsyncLoad(TreeNode* node)
{
    if (node->strPath.contains(QLatin1String("tsclient"), Qt::CaseSensitive)) {
        return true;
    }
    if (!node->bLoaded) {
        // A count of 100 is still listed inline, 101 goes to the thread; isDirEmpty may stop
        // counting at 101, which is enough here.
        return m_nEntryCount > kInlineLimit;
    }
    return countLoadedItems(node->pRecord);
}

bool CFolvaneWidget::countLoadedItems(TreeRecord* record)
{
    if (record == nullptr || !record->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeRecord>& child : *record->pChildren) {
        // One counter runs through the whole recursion: 60 children, one of them expanded with 40
        // of its own, make 100 and stay inline; one more gives true. Records below a collapsed
        // folder are not counted.
        if (++m_nLoadedCount > kInlineLimit) {
            return true;
        }
        if (child->bExpanded && countLoadedItems(child.get())) {
            return true;
        }
    }
    return false;
}

void CFolvaneWidget::slt_openOrCloseDir(bool open, int row, int itemIndex)
{
    // The loader thread owns the tree until it has reported.
    if (m_bLoading || row < 0 || row >= static_cast<int>(m_vecVisibleNodes.size())) {
        return;
    }
    TreeNode* node = m_vecVisibleNodes[static_cast<std::size_t>(row)];
    // Only an opening needs the test (and the entry count it leaves).
    if (open && isDirEmpty(node->strPath, m_nShowFiles) && node->nIconKind != 0) {
        // Neither bExpanded nor the rows have been touched yet, so a folder found empty changes
        // its type and nothing has to be undone.
        node->eType = NODE_EMPTY_DIR;
        return;
    }
    m_nLoadingItemIndex = itemIndex;
    node->bExpanded = open;
    if (node->pRecord != nullptr) {
        // The record carries the flag too, because the node is freed when a folder above it is
        // collapsed.
        node->pRecord->bExpanded = open;
    }
    if (open) {
        m_nLoadedCount = 0;
        takeLoadSnapshot();
        if (needAsyncLoad(node)) {
            startBackgroundLoad(node);
            // Rows and bars wait for slt_addFinish, as the thread now changes the row list.
            return;
        }
        loadChildren(node);
        // Set after loadChildren, which would take it as the sign to refresh instead of listing.
        node->bLoaded = true;
        if (node->pRecord != nullptr) {
            node->pRecord->bLoaded = true;
        }
        if (node->pParent != nullptr) {
            updateParentsState(node->pParent);
        }
    } else {
        collapseNode(node);
    }
    m_nContentHeight = static_cast<int>(m_vecVisibleNodes.size()) * kRowHeight;
    updateHScrollbar();
    updateVScrollbar();
    updateItems();
}

void CFolvaneWidget::startBackgroundLoad(TreeNode* node)
{
    CFolvaneItem* item =
        (m_nLoadingItemIndex >= 0 && m_nLoadingItemIndex < static_cast<int>(m_vecItems.size()))
            ? m_vecItems[static_cast<std::size_t>(m_nLoadingItemIndex)]
            : nullptr;
    // Set before Start, so that clicks are refused from the moment the thread may touch the tree.
    // m_pLoadingNode must be ready by then too, as the thread reads it.
    m_bLoading = true;
    setLoadingState(true);
    if (item != nullptr) {
        item->showLoading(true);
    }
    m_pLoadingNode = node;
    if (m_pLoadThread) {
        m_pLoadThread->Join();
        m_pLoadThread.reset();
    }
    m_pLoadThread = std::make_unique<ZT::Thread>();
    bool started = false;
    try {
        // The thread gets this dialog, never whichever dialog was made last.
        started = m_pLoadThread->Start(&CFolvaneWidget::LoadThreadProc, this);
    } catch (const ZT::SystemException&) {
        started = false;
    }
    // A thread that did not start sends no report, so slt_addFinish will not clean up; m_bLoading
    // left set would block later clicks.
    if (!started) {
        setLoadingState(false);
        m_bLoading = false;
        if (item != nullptr) {
            item->showLoading(false);
        }
    }
}

std::uint32_t CFolvaneWidget::LoadThreadProc(void* argument)
{
    auto* dialog = static_cast<CFolvaneWidget*>(argument);
    if (dialog == nullptr) {
        return 0;
    }
    dialog->loadChildrenInThread();
    if (!dialog->stopRequested()) {
        // This is emitted on the loader thread. slt_addFinish joins that thread, so it has to run
        // on the GUI thread; called directly from here it would wait for itself.
        emit dialog->sig_addFininsh();
    }
    return 0;
}

void CFolvaneWidget::loadChildrenInThread()
{
    const int arch = platform::NativeArchitecture();
    // On 64-bit Windows a 32-bit process that opens System32 is shown SysWOW64 instead, so
    // redirection is switched off around this listing.
    if ((arch == platform::kArchitectureAmd64 || arch == platform::kArchitectureIa64) &&
        m_pLoadingNode->strName == QLatin1String("System32")) {
        platform::DisableFsRedirection(&m_pWow64OldValue);
        loadChildren(m_pLoadingNode);
        platform::RevertFsRedirection(m_pWow64OldValue);
        return;
    }
    loadChildren(m_pLoadingNode);
}

void CFolvaneWidget::slt_addFinish()
{
    // A report that arrives after the host ended the load is stale.
    if (!m_bLoading) {
        return;
    }
    // The thread has emitted and is about to end; the tree is the GUI thread's again after this.
    if (m_pLoadThread) {
        m_pLoadThread->Join();
    }
    if (m_nLoadingItemIndex >= 0 && m_nLoadingItemIndex < static_cast<int>(m_vecItems.size())) {
        m_vecItems[static_cast<std::size_t>(m_nLoadingItemIndex)]->showLoading(false);
    }
    m_bLoading = false;
    TreeNode* node = m_pLoadingNode;
    m_pLoadingNode = nullptr;
    if (node != nullptr) {
        node->bLoaded = true;
        if (node->pRecord != nullptr) {
            node->pRecord->bLoaded = true;
        }
        if (node->pParent != nullptr) {
            updateParentsState(node->pParent);
        }
    }
    m_nContentHeight = static_cast<int>(m_vecVisibleNodes.size()) * kRowHeight;
    updateHScrollbar();
    updateVScrollbar();
    updateItems();
    setLoadingState(false);
}

// The records and bLoaded stay, so marks survive and the next opening takes the refresh path of
// loadChildren.
void CFolvaneWidget::collapseNode(TreeNode* node)
{
    if (!node->pChildren) {
        return;
    }
    // Exactly the rows of its shown subtree go; its child nodes always go with them.
    removeSubtreeRows(node);
    freeNodeChildren(node);
}

// Descends to the lowest row of the node's shown subtree; null means there is none. While hidden
// entries are shown, bExpanded is not tested: a collapsed folder ends the descent because its
// child nodes were freed.
TreeNode* CFolvaneWidget::getLastVisibleChild(TreeNode* node)
{
    if (!node->pChildren) {
        return nullptr;
    }
    if (m_bShowHidden) {
        for (;;) {
            if (node->pChildren->empty()) {
                return nullptr;
            }
            TreeNode* last = node->pChildren->back().get();
            if (last == nullptr || last->eType == NODE_FILE || !last->pChildren) {
                return last;
            }
            node = last;
        }
    }
    for (;;) {
        TreeNode* last = nullptr;
        for (auto it = node->pChildren->rbegin(); it != node->pChildren->rend(); ++it) {
            if (!(*it)->bHidden) {
                last = it->get();
                break;
            }
        }
        if (last == nullptr) {
            return nullptr;
        }
        if (last->eType == NODE_FILE || last->eType == NODE_EMPTY_DIR || last->eType == NODE_NET_DRIVE ||
            (last->eType == NODE_DIR && !last->bExpanded)) {
            return last;
        }
        if (!last->pChildren) {
            return nullptr;
        }
        node = last;
    }
}

void CFolvaneWidget::freeNodeChildren(TreeNode* node)
{
    // Each node owns its children: the whole subtree goes, depth first.
    node->pChildren.reset();
}

// The marks below go with the records. A node whose pRecord still points to one of them must be
// gone or re-linked first.
void CFolvaneWidget::freeRecordChildren(TreeRecord* record)
{
    if (record == nullptr) {
        return;
    }
    record->pEntries.reset();
    record->pChildren.reset();
}

TreeNode* CFolvaneWidget::getFirstVisibleChild(TreeNode* node)
{
    if (node == nullptr || !node->pChildren) {
        return nullptr;
    }
    for (const std::unique_ptr<TreeNode>& child : *node->pChildren) {
        if (!child->bHidden) {
            return child.get();
        }
    }
    return nullptr;
}

// Asks the records, so it also works for a collapsed folder. Paths must match exactly, and only
// direct children are looked at.
bool CFolvaneWidget::hasChildRecordPath(QString path, TreeNode* node)
{
    if (node == nullptr || node->pRecord == nullptr || !node->pRecord->pChildren) {
        return false;
    }
    for (const std::unique_ptr<TreeRecord>& child : *node->pRecord->pChildren) {
        if (child->strPath == path) {
            return true;
        }
    }
    return false;
}

// Uses the widths stored at load time and measures nothing: no rows give 485, rows of 485 and 530
// give 530.
int CFolvaneWidget::getMaxRowWidth()
{
    int widest = kRowWidth;
    for (const TreeNode* node : m_vecVisibleNodes) {
        widest = std::max(widest, node->nRowWidth);
    }
    return widest;
}

void CFolvaneWidget::loadRootFolder()
{
    loadRootFolderAt(QStringLiteral("/"));
}

void CFolvaneWidget::loadRootFolderAt(const QString& path)
{
    // Rows never point into a tree that is replaced.
    m_vecVisibleNodes.clear();
    m_pRootNode = std::make_unique<TreeNode>();
    m_pRootNode->pChildren = std::make_unique<TreeNodeList>();
    QDir dir(path);
    dir.setSorting(QDir::Name);
    if (!dir.exists()) {
        return;
    }
    // As an argument, QDir::NoSort means the sorting set on the QDir, so the entries come by name,
    // and push_back keeps that order.
    const QFileInfoList listing = dir.entryInfoList(folvane::listingFilters(m_nShowFiles), QDir::NoSort);
    if (folvane::holdsNothing(listing)) {
        m_pRootNode->pChildren.reset();
        return;
    }
    for (const QFileInfo& entry : listing) {
        if (!isListable(entry)) {
            continue;
        }
        auto node = std::make_unique<TreeNode>();
        node->strName = entry.fileName();
        node->strPath = entry.filePath();
        node->eType =
            entry.isDir() ? (isDirEmpty(node->strPath, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR) : NODE_FILE;
        node->bHidden = entry.isHidden();
        node->pOwnedRecord = node->makeRecord();
        if (!node->bHidden) {
            m_vecVisibleNodes.push_back(node.get());
        }
        m_pRootNode->pChildren->push_back(std::move(node));
    }
}

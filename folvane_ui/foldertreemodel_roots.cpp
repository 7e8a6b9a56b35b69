// The root level: Computer, the items the shell lists under it, the Desktop
// and the mapped network drives.
#include <QDir>
#include <QSet>

#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/folvanelisting.h"
#include "folvane_ui/netdrives.h"
#include "platform/shellnamespace.h"

// Builds the top of the tree in one of two forms, replacing the old tree after clearing the rows
// that point into it. buildRootItems makes a Computer node with a row of its own and adds shell
// items, the Desktop and network drives through appendRootEntry, which keeps nodes, records and
// rows in step and needs both child lists of the root to exist. loadRootFolderAt instead lists one
// folder under a root that gets no row.
TreeNode* CFolderTreeModel::appendRootEntry(const QString& name, const QString& path, ENUM_NODE_TYPE type)
{
    std::unique_ptr<TreeNode> node = TreeNode::make(m_pRootNode.get(), name, path, type);
    node->nRowWidth = m_measure.widthOf(node.get());
    auto record = node->makeRecord();
    TreeNode* raw = node.get();
    m_pRootNode->pChildren->push_back(std::move(node));
    m_pRootNode->pRecord->pChildren->push_back(std::move(record));
    m_vecVisibleNodes.push_back(raw);
    return raw;
}

CFolderTreeModel::Expansion CFolderTreeModel::buildRootItems()
{
    Q_ASSERT(!loading() && m_vecRetyping.empty());
    folvane::logRefusedInputFiles();
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    const QString computerName = shell ? QString::fromStdWString(shell->ComputerName()) : QString();

    // Rows never point into a tree that is replaced.
    m_vecVisibleNodes.clear();
    m_pRootNode = TreeNode::make(nullptr, computerName, computerName, NODE_DIR);
    m_pRootNode->bExpanded = true;
    m_pRootNode->nIconKind = 0;
    m_pRootNode->bLoaded = true;
    m_pRootNode->pOwnedRecord = m_pRootNode->makeRecord();
    m_pRootNode->pChildren = std::make_unique<TreeNodeList>();
    m_pRootNode->pRecord->pChildren = std::make_unique<TreeRecordList>();
    m_vecVisibleNodes.push_back(m_pRootNode.get());

    // Exact, case-sensitive paths taken so far: the shell's items and the network drives.
    QSet<QString> collected;
    QStringList names;
    QStringList paths;
    folvane::enumComputerItems(&names, &paths);
    for (int i = 0; i < paths.size(); ++i) {
        m_roots.listRootNames.append(names.at(i));
        m_roots.listRootPaths.append(paths.at(i));
        collected.insert(paths.at(i));
        // Each is typed by its emptiness test below; without an answer yet it has no expander.
        m_vecRetyping.push_back(appendRootEntry(names.at(i), paths.at(i), NODE_EMPTY_DIR));
    }

    const QString desktop = folvane::desktopPath();
    if (!desktop.isEmpty() && !collected.contains(desktop)) {
        m_roots.listRootNames.append(m_strDesktopName);
        m_roots.listRootPaths.append(desktop);
        m_vecRetyping.push_back(appendRootEntry(m_strDesktopName, desktop, NODE_EMPTY_DIR));
    }

    // A drive the shell already listed under Computer, in either case, is not listed twice.
    const auto take = [&collected](const QString& path) {
        if (collected.contains(path.toUpper()) || collected.contains(path.toLower())) {
            return false;
        }
        collected.insert(path);
        return true;
    };
    for (const NetDriveInfo& drive : folvane::listedNetDrives(m_roots.listRootPaths, take)) {
        const QString path = drive.strDrive + QLatin1Char('/');
        m_roots.netDriveMounts.insert(path, {drive.strRemotePath, drive.strMountPoint});
        appendRootEntry(drive.strLabel, path, NODE_NET_DRIVE);
    }

    // The dialog shows at once: what the budget leaves open ends on the loader thread.
    testRetypingHere();
    return m_vecRetyping.empty() ? Expansion::Done : startRetyping(m_pRootNode.get(), Retyping::Listing);
}

void CFolderTreeModel::loadRootFolderAt(const QString& path)
{
    Q_ASSERT(!loading());
    // Rows never point into a tree that is replaced.
    m_vecVisibleNodes.clear();
    m_pRootNode = std::make_unique<TreeNode>();
    m_pRootNode->pChildren = std::make_unique<TreeNodeList>();
    QDir dir(path);
    dir.setSorting(QDir::Name);
    if (!dir.exists()) {
        // A missing folder leaves an empty child list, while a folder that holds nothing has its
        // list reset to null below.
        return;
    }
    // NoSort makes QDir use the order set above, so names ascend here, unlike in listFolder.
    const QFileInfoList listing =
        dir.entryInfoList(folvane::listingFilters(m_rules.nShowFiles), QDir::NoSort);
    if (folvane::holdsNothing(listing)) {
        m_pRootNode->pChildren.reset();
        return;
    }
    for (const QFileInfo& entry : listing) {
        if (folvane::isDotOrDotDot(entry.fileName())) {
            continue;
        }
        bool skip = false;
        const ENUM_NODE_TYPE type =
            folvane::classifyEntry(entry, folvane::EntryPass::FirstListing, m_rules, &skip);
        if (skip) {
            continue;
        }
        // Top nodes: no parent, depth 0.
        std::unique_ptr<TreeNode> node = TreeNode::make(nullptr, entry.fileName(), entry.filePath(), type);
        node->bHidden = entry.isHidden();
        // Top nodes have no parent record whose list could hold theirs, so each owns its record.
        node->pOwnedRecord = node->makeRecord();
        // A hidden entry keeps its node and record but gets no row; showHidden(true) reaches it
        // later through the root's children.
        if (!node->bHidden) {
            m_vecVisibleNodes.push_back(node.get());
        }
        m_pRootNode->pChildren->push_back(std::move(node));
    }
}

// The root level: Computer, the items the shell lists under it, the Desktop
// and the mapped network drives.
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "base_ui/tools/controlsetting.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfolvanewidget.h"
#include "foundation/logstream.h"
#include "platform/inputfile.h"
#include "platform/shellnamespace.h"

namespace {

// Collects the root level from the shell namespace, the desktop folder and the network drives, as
// parallel lists of names and paths. buildRootItems makes a new root node with its record,
// children and rows. rebuildRootLists gathers the same sources again but touches only the stored
// lists, and its result tells refreshRootInto whether the existing records can be reused as they
// are. Paths are compared as plain strings, so their spelling has to stay the same from one pass
// to the next.
QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// Taken by value because replace works in place. C:\Users becomes C:/Users, the form Qt uses, so
// shell paths and the desktop path can be compared directly.
QString withForwardSlashes(QString path)
{
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The Computer description and the registry file are read while the root level
// is built, on the GUI thread: a file refused there goes to the log.
void logRefusedInputFiles()
{
    platform::SetInputFileReporter([](const std::string& message) {
        ZT_LOG_ERROR("CFolvaneWidget::buildRootItems") << QString::fromStdString(message).toStdWString();
    });
}

} // namespace

QString CFolvaneWidget::desktopPath()
{
    // As it stands: not made canonical, links not resolved.
    return withForwardSlashes(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString CFolvaneWidget::desktopName() const
{
    return m_strDesktopName;
}

// Appends a name and a path together for each accepted item, so equal indexes belong together.
// Items outside the file system or without a name are skipped, and without a shell namespace both
// lists stay as they were.
void CFolvaneWidget::enumComputerItems(QStringList* names, QStringList* paths) const
{
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    if (!shell) {
        return;
    }
    for (const platform::ShellItem& item : shell->ComputerItems()) {
        if ((item.attributes & platform::kShellAttrFileSystem) == 0) {
            continue;
        }
        QString path = withForwardSlashes(fromWide(item.parsingName));
        const QString name = fromWide(item.displayName);
        if (name.isEmpty()) {
            continue;
        }
        if (path.isEmpty()) {
            // A drive redirected from a remote-desktop client: named after its letter.
            const QString letter = name.right(1);
            // The last character of the name has to be a capital from C to Z: a name ending in D
            // leads to \\tsclient\D, while one ending in a bracket or a small letter is skipped.
            if (letter < QLatin1String("C") || letter > QLatin1String("Z")) {
                continue;
            }
            path = QStringLiteral("\\\\tsclient\\") + letter;
            // The path was made up from a name, so it counts only if the folder exists and no
            // earlier item has taken it.
            if (!shell->FolderExists(path.toStdWString()) || paths->contains(path)) {
                continue;
            }
        }
        // Only a folder shortcut is redirected through its target.lnk.
        if (item.isFolderShortcut) {
            // On Windows Qt treats a .lnk file as a symbolic link, which is how its target is
            // read. Without such a link the item keeps its own path.
            const QFileInfo link(path + QStringLiteral("/target.lnk"));
            if (link.isSymLink()) {
                path = link.symLinkTarget();
            }
        }
        names->append(name);
        paths->append(path);
    }
}

// Needs the root node, its child list and its record's child list to exist already; none of them
// is checked. The node goes to the root, its record to the root's record, and the row list only
// borrows the pointer.
TreeNode* CFolvaneWidget::appendRootEntry(const QString& name, const QString& path, ENUM_NODE_TYPE type)
{
    auto node = std::make_unique<TreeNode>();
    node->pParent = m_pRootNode.get();
    node->nDepth = m_pRootNode->nDepth + 1;
    node->strName = name;
    node->strPath = path;
    node->eType = type;
    node->nRowWidth =
        CFolvaneItem::calcRowWidth(node.get(), m_nMultiSelect, m_nCheckMode, CFolvaneItem::rowFont());

    auto record = node->makeRecord();

    // Fetched before the move, which leaves the unique_ptr empty.
    TreeNode* raw = node.get();
    m_pRootNode->pChildren->push_back(std::move(node));
    m_pRootNode->pRecord->pChildren->push_back(std::move(record));
    m_vecVisibleNodes.push_back(raw);
    return raw;
}

void CFolvaneWidget::buildRootItems()
{
    // Installed before the namespace is asked for, so a refusal during the calls below is already
    // reported.
    logRefusedInputFiles();
    const std::shared_ptr<const platform::ShellNamespace> shell = platform::CurrentShellNamespace();
    const QString computerName = shell ? fromWide(shell->ComputerName()) : QString();

    // Rows never point into a tree that is replaced.
    m_vecVisibleNodes.clear();
    m_pRootNode = std::make_unique<TreeNode>();
    m_pRootNode->strName = computerName;
    m_pRootNode->strPath = computerName;
    m_pRootNode->eType = NODE_DIR;
    m_pRootNode->bExpanded = true;
    // refreshInto recognises the root by this value and sends it to refreshRootInto.
    m_pRootNode->nIconKind = 0;
    m_pRootNode->bLoaded = true;
    m_pRootNode->nDepth = 0;
    // Other records are owned by their parent's record; the root has no parent, so it owns its
    // own. This must come before the record's child list is created, which goes through pRecord.
    m_pRootNode->pOwnedRecord = m_pRootNode->makeRecord();
    m_pRootNode->pChildren = std::make_unique<TreeNodeList>();
    m_pRootNode->pRecord->pChildren = std::make_unique<TreeRecordList>();
    // The root is always row 0, and slt_showHideFiles counts on that when it starts at 1.
    m_vecVisibleNodes.push_back(m_pRootNode.get());

    // Exact, case-sensitive paths taken so far: the shell's items and the network drives.
    QSet<QString> collected;
    QStringList names;
    QStringList paths;
    enumComputerItems(&names, &paths);
    for (int i = 0; i < paths.size(); ++i) {
        m_listRootNames.append(names.at(i));
        m_listRootPaths.append(paths.at(i));
        collected.insert(paths.at(i));
        appendRootEntry(names.at(i), paths.at(i),
                        isDirEmpty(paths.at(i), m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR);
    }

    const QString desktop = desktopPath();
    // The desktop gets an entry of its own only if the shell has not listed the same path.
    if (!collected.contains(desktop)) {
        m_listRootNames.append(desktopName());
        m_listRootPaths.append(desktop);
        appendRootEntry(desktopName(), desktop,
                        isDirEmpty(desktop, m_nShowFiles) ? NODE_EMPTY_DIR : NODE_DIR);
    }

    std::vector<NetDriveInfo> drives;
    getNetDrives(&drives);
    for (const NetDriveInfo& drive : drives) {
        const QString path = drive.strDrive + QLatin1Char('/');
        // The set is case-sensitive, so both spellings are tried: for a drive z: the lookups are
        // Z:/ and z:/.
        if (collected.contains(path.toUpper()) || collected.contains(path.toLower())) {
            continue;
        }
        collected.insert(path);
        appendRootEntry(drive.strLabel, path, NODE_NET_DRIVE);
    }
}

// Returns true if the paths are the same as before, and then leaves the stored names and paths
// alone. The new lists are built in locals first, so the old ones are still there to compare with.
bool CFolvaneWidget::rebuildRootLists()
{
    logRefusedInputFiles();
    QStringList names;
    QStringList paths;
    enumComputerItems(&names, &paths);

    const QString desktop = desktopPath();
    if (!paths.contains(desktop)) {
        names.append(desktopName());
        paths.append(desktop);
    }

    std::vector<NetDriveInfo> drives;
    getNetDrives(&drives);
    for (const NetDriveInfo& drive : drives) {
        const QString path = drive.strDrive + QLatin1Char('/');
        if (!paths.contains(path)) {
            names.append(drive.strLabel);
            paths.append(path);
            m_listNetDrivePaths.append(path);
        }
    }

    // The order counts as well: the same paths in another sequence are a change. Names are not
    // compared.
    if (m_listRootPaths == paths) {
        return true;
    }
    // Replaced as a pair, since refreshRootInto looks up a name by the index of its path.
    m_listRootPaths = paths;
    m_listRootNames = names;
    return false;
}

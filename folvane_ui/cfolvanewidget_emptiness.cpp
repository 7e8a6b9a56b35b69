// Whether a folder holds anything the picker would list, and the rule for a
// listable entry that every listing shares.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "folvane_ui/cfolvanewidget.h"

namespace {

// The loader's only decision on the count is "more than 100".
constexpr int kExactCountLimit = 101;

} // namespace

bool CFolvaneWidget::isListable(const QFileInfo& entry) const
{
    const QString name = entry.fileName();
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    if (entry.isDir()) {
        return entry.isExecutable();
    }
    if (entry.isFile() && entry.isReadable()) {
        return !m_bSuffixFilter || m_listSuffixFilter.contains(entry.suffix(), Qt::CaseSensitive);
    }
    return false;
}

bool CFolvaneWidget::isDirEmpty(const QString& path, int showFiles)
{
    if (QFileInfo(path).isSymLink()) {
        return true;
    }
    if (!QDir(path).exists()) {
        return true;
    }
    QDir::Filters filters = QDir::Dirs;
    if (showFiles != 0) {
        filters |= QDir::Files;
    }
    if (m_bShowHidden) {
        filters |= QDir::Hidden;
    }
    // Counts every entry up to the limit, but tests entries only until one is listable.
    QDirIterator it(path, filters);
    int count = 0;
    bool listable = false;
    while (it.hasNext()) {
        it.next();
        ++count;
        if (!listable) {
            listable = isListable(it.fileInfo());
        }
        if (listable && count >= kExactCountLimit) {
            break;
        }
    }
    m_nEntryCount = count;
    return !listable;
}

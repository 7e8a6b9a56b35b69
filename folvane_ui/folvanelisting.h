#pragma once
// The folder listing that the loaders and the refresh share: its filters, its
// order (descending, case-sensitive names) and the test for a listing that
// holds nothing.
#include <QDir>
#include <QFileInfoList>
#include <QString>

namespace folvane {

// Files beside folders only when the show-files flag is exactly 1; hidden
// entries always, so that they get records even while they are not shown.
inline QDir::Filters listingFilters(int showFiles)
{
    return showFiles == 1 ? (QDir::Dirs | QDir::Files | QDir::Hidden) : (QDir::Dirs | QDir::Hidden);
}

// The emptiness test's: files when showFiles is not 0; hidden entries only while they are shown.
inline QDir::Filters emptinessFilters(int showFiles, bool showHidden)
{
    QDir::Filters filters = QDir::Dirs;
    if (showFiles != 0) {
        filters |= QDir::Files;
    }
    if (showHidden) {
        filters |= QDir::Hidden;
    }
    return filters;
}

// Lists a folder in descending name order; false when it does not exist.
inline bool listFolder(const QString& path, int showFiles, QFileInfoList* out)
{
    QDir dir(path);
    dir.setSorting(QDir::Name | QDir::Reversed);
    if (!dir.exists()) {
        return false;
    }
    *out = dir.entryInfoList(listingFilters(showFiles), QDir::NoSort);
    return true;
}

inline bool isDotOrDotDot(const QString& name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

// Nothing, or two entries of which one is "." or "..": no child lists at all.
// For any list whose entries have fileName().
template <class List> bool listHoldsNothing(const List& entries)
{
    if (entries.empty()) {
        return true;
    }
    return entries.size() == 2 &&
           (isDotOrDotDot(entries[0].fileName()) || isDotOrDotDot(entries[1].fileName()));
}

inline bool holdsNothing(const QFileInfoList& entries)
{
    return listHoldsNothing(entries);
}

} // namespace folvane

#include "folvane_ui/listingrules.h"

#include <QDir>
#include <QDirIterator>

#include "folvane_ui/folvanelisting.h"

namespace {

// The loader's only decision on the count is "more than 100".
constexpr int kExactCountLimit = 101;

} // namespace

bool ListingRules::isListable(const QFileInfo& entry) const
{
    if (folvane::isDotOrDotDot(entry.fileName())) {
        return false;
    }
    if (entry.isDir()) {
        return entry.isExecutable();
    }
    if (entry.isFile() && entry.isReadable()) {
        return passesSuffixFilter(entry);
    }
    return false;
}

namespace folvane {

bool isDirEmpty(const QString& path, int showFiles, const ListingRules& rules, int* entryCount)
{
    if (QFileInfo(path).isSymLink() || !QDir(path).exists()) {
        return true;
    }
    QDir::Filters filters = QDir::Dirs;
    if (showFiles != 0) {
        filters |= QDir::Files;
    }
    if (rules.bShowHidden) {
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
            listable = rules.isListable(it.fileInfo());
        }
        if (listable && count >= kExactCountLimit) {
            break;
        }
    }
    if (entryCount != nullptr) {
        *entryCount = count;
    }
    return !listable;
}

ENUM_NODE_TYPE classifyEntry(const QFileInfo& entry, EntryPass pass, const ListingRules& rules, bool* skip)
{
    *skip = false;
    if (pass == EntryPass::FirstListing) {
        if (entry.isDir() && entry.isExecutable()) {
            return folderType(entry.filePath(), rules);
        }
        if (entry.isFile() && entry.isReadable() && rules.passesSuffixFilter(entry)) {
            return NODE_FILE;
        }
        *skip = true;
        return NODE_UNSET;
    }
    if (entry.isDir()) {
        return folderType(entry.filePath(), rules);
    }
    return entry.isFile() ? NODE_FILE : NODE_UNSET;
}

} // namespace folvane

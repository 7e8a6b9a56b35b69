#pragma once
// What a listing shows, as one value a load can take with it: files or not,
// the check mode, hidden items, the suffix filter. Also the emptiness test and
// the one classifier of listed entries that every listing uses.
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

#include "folvane_ui/folderlisting.h"
#include "folvane_ui/folvanelisting.h"
#include "folvane_ui/folvanetypes.h"

struct ListingRules
{
    int nShowFiles = 1;
    int nCheckMode = 2;
    int nMultiSelect = 1;
    bool bShowHidden = false;
    bool bSuffixFilter = false;
    QStringList listSuffixFilter;

    bool passesSuffixFilter(const QString& suffix) const
    {
        return !bSuffixFilter || listSuffixFilter.contains(suffix, Qt::CaseSensitive);
    }
    // An entry (a QFileInfo or a ListedEntry): its suffix is made only while the filter is on.
    template <class Entry> bool passesSuffixFilter(const Entry& entry) const
    {
        return !bSuffixFilter || passesSuffixFilter(entry.suffix());
    }
    // A folder the picker can open, or a readable file that passes the suffix filter.
    bool isListable(const QFileInfo& entry) const { return isListableEntry(entry); }
    bool isListable(const folvane::ListedEntry& entry) const { return isListableEntry(entry); }
    // A node or record with this hidden flag has a row.
    bool shows(bool hidden) const { return bShowHidden || !hidden; }

private:
    // Entry: a QFileInfo, or a ListedEntry that answers the same.
    template <class Entry> bool isListableEntry(const Entry& entry) const
    {
        if (folvane::isDotOrDotDot(entry.fileName())) {
            return false;
        }
        if (entry.isDir()) {
            return entry.isExecutable();
        }
        return entry.isFile() && entry.isReadable() && passesSuffixFilter(entry);
    }
};

namespace folvane {

// Entries that an emptiness test on the GUI thread may read before it leaves the
// answer to the loader thread: a folder of a million hidden entries is read there.
constexpr int kGuiTestBudget = 1024;

enum class Emptiness
{
    Empty,
    NotEmpty,
    Undecided, // the budget ran out first
};

// Whether the folder holds anything listable (a link or a missing folder holds
// nothing). The entries counted, exactly up to 101, go to entryCount when it is
// given; a test that can answer only after more than budget entries (0: no
// bound) stops there, and then counts 101, for a folder that big lists on the
// loader thread anyway.
Emptiness testEmptiness(const QString& path, int showFiles, const ListingRules& rules, int budget,
                        int* entryCount = nullptr);

// Nothing listable in the folder: testEmptiness without a bound.
inline bool isDirEmpty(const QString& path, int showFiles, const ListingRules& rules,
                       int* entryCount = nullptr)
{
    return testEmptiness(path, showFiles, rules, 0, entryCount) == Emptiness::Empty;
}

// A folder's kind by the emptiness test; NODE_UNSET when it is undecided within budget.
ENUM_NODE_TYPE folderType(const QString& path, const ListingRules& rules, int budget = 0);

// The kinds of many folders, in order: folderType of each, tested side by side.
// Once stop is set, the folders not tested yet are left NODE_UNSET, as are the
// folders undecided within budget.
std::vector<ENUM_NODE_TYPE> folderTypes(const std::vector<QString>& paths, const ListingRules& rules,
                                        const std::atomic<bool>* stop = nullptr, int budget = 0);

enum class EntryPass
{
    FirstListing, // an entry of a folder's listing, first or refreshed alike: only what
                  // the picker can open or read; anything else is skipped
    RootItem      // a root-level item: what the disk says, a folder, a file, or unset
};

// The kind of a listed entry ("." and ".." never get here), or NODE_UNSET with
// *skip set when the listing leaves it out.
ENUM_NODE_TYPE classifyEntry(const QFileInfo& entry, EntryPass pass, const ListingRules& rules, bool* skip);
// The kind of an entry before its emptiness test: a folder comes back NODE_DIR,
// for the caller to test with folderType or, for many, folderTypes.
ENUM_NODE_TYPE entryKind(const QFileInfo& entry, EntryPass pass, const ListingRules& rules, bool* skip);
ENUM_NODE_TYPE entryKind(const ListedEntry& entry, EntryPass pass, const ListingRules& rules, bool* skip);
// The same for an entry of a FolderListing, whose path is given beside it.
ENUM_NODE_TYPE classifyEntry(const ListedEntry& entry, const QString& path, EntryPass pass,
                             const ListingRules& rules, bool* skip);

} // namespace folvane

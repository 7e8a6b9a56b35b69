#include "folvane_ui/listingrules.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <thread>

#include "folvane_ui/folvanelisting.h"
#include "platform/folderreader.h"

namespace {

// The loader's only decision on the count is "more than 100".
constexpr int kExactCountLimit = 101;

} // namespace

namespace folvane {

Emptiness testEmptiness(const QString& path, int showFiles, const ListingRules& rules, int budget,
                        int* entryCount)
{
    // A link is empty whatever it leads to; nothing is counted for it or for a missing folder.
    // The empty path names a folder for QDir, but one in which nothing is listed.
    platform::FolderReader reader(QFile::encodeName(path).toStdString(),
                                  platform::FolderReader::FinalLink::Refuse);
    if (reader.state() == platform::FolderOpen::Missing && !path.isEmpty()) {
        return Emptiness::Empty;
    }
    const QDir::Filters filters = emptinessFilters(showFiles, rules.bShowHidden);
    // Counts every entry up to the limit, but tests entries only until one is listable.
    int count = 0;
    int read = 0;
    bool listable = false;
    bool decided = true;
    QString name;
    while (reader.next()) {
        if (budget > 0 && ++read > budget) {
            decided = false;
            count = kExactCountLimit;
            break;
        }
        if (!FolderListing::decodeAndFilter(&reader, filters, &name)) {
            continue;
        }
        ++count;
        if (!listable) {
            listable = rules.isListable(ListedEntry::fromReader(&reader, name));
        }
        // Without a count wanted, the first listable entry is the answer.
        if (listable && (entryCount == nullptr || count >= kExactCountLimit)) {
            break;
        }
    }
    if (entryCount != nullptr) {
        *entryCount = count;
    }
    if (listable) {
        return Emptiness::NotEmpty;
    }
    return decided ? Emptiness::Empty : Emptiness::Undecided;
}

ENUM_NODE_TYPE folderType(const QString& path, const ListingRules& rules, int budget)
{
    switch (testEmptiness(path, rules.nShowFiles, rules, budget)) {
    case Emptiness::Empty:
        return NODE_EMPTY_DIR;
    case Emptiness::NotEmpty:
        return NODE_DIR;
    default:
        return NODE_UNSET;
    }
}

std::vector<ENUM_NODE_TYPE> folderTypes(const std::vector<QString>& paths, const ListingRules& rules,
                                        const std::atomic<bool>* stop, int budget)
{
    // Each test is a folder listing of its own and the time is the system's: a long
    // list is split over a few threads. They read only the paths and the rules and
    // write only their own slots; the caller waits for all of them.
    constexpr std::size_t kPathsPerThread = 256;
    constexpr std::size_t kMaxThreads = 8;
    std::vector<ENUM_NODE_TYPE> types(paths.size(), NODE_UNSET);
    const auto testRange = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return;
            }
            types[i] = folderType(paths[i], rules, budget);
        }
    };
    const std::size_t threads =
        std::min({kMaxThreads, std::max<std::size_t>(1, std::thread::hardware_concurrency()),
                  (paths.size() + kPathsPerThread - 1) / kPathsPerThread});
    if (threads <= 1) {
        testRange(0, paths.size());
        return types;
    }
    const std::size_t share = (paths.size() + threads - 1) / threads;
    std::vector<std::thread> workers;
    std::size_t next = 0;
    for (std::size_t t = 1; t < threads && next + share < paths.size(); ++t) {
        try {
            workers.emplace_back(testRange, next, next + share);
        } catch (const std::system_error&) {
            break; // no thread to spare: this thread tests the rest
        }
        next += share;
    }
    testRange(next, paths.size());
    for (std::thread& worker : workers) {
        worker.join();
    }
    return types;
}

namespace {

// The kind without the emptiness test: a folder comes back NODE_DIR.
template <class Entry>
ENUM_NODE_TYPE kindOf(const Entry& entry, EntryPass pass, const ListingRules& rules, bool* skip)
{
    *skip = false;
    if (pass == EntryPass::FirstListing) {
        if (entry.isDir() && entry.isExecutable()) {
            return NODE_DIR;
        }
        if (entry.isFile() && entry.isReadable() && rules.passesSuffixFilter(entry)) {
            return NODE_FILE;
        }
        *skip = true;
        return NODE_UNSET;
    }
    if (entry.isDir()) {
        return NODE_DIR;
    }
    return entry.isFile() ? NODE_FILE : NODE_UNSET;
}

template <class Entry, class PathOf>
ENUM_NODE_TYPE classify(const Entry& entry, const PathOf& pathOf, EntryPass pass, const ListingRules& rules,
                        bool* skip)
{
    const ENUM_NODE_TYPE kind = kindOf(entry, pass, rules, skip);
    return kind == NODE_DIR ? folderType(pathOf(), rules) : kind;
}

} // namespace

ENUM_NODE_TYPE classifyEntry(const QFileInfo& entry, EntryPass pass, const ListingRules& rules, bool* skip)
{
    return classify(
        entry, [&entry] { return entry.filePath(); }, pass, rules, skip);
}

ENUM_NODE_TYPE entryKind(const QFileInfo& entry, EntryPass pass, const ListingRules& rules, bool* skip)
{
    return kindOf(entry, pass, rules, skip);
}

ENUM_NODE_TYPE entryKind(const ListedEntry& entry, EntryPass pass, const ListingRules& rules, bool* skip)
{
    return kindOf(entry, pass, rules, skip);
}

ENUM_NODE_TYPE classifyEntry(const ListedEntry& entry, const QString& path, EntryPass pass,
                             const ListingRules& rules, bool* skip)
{
    return classify(
        entry, [&path] { return path; }, pass, rules, skip);
}

} // namespace folvane

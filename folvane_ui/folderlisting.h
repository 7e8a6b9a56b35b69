#pragma once
// A folder's listing read through the folder's own descriptor: the entries
// that listFolder() returns, in its order, each with the answers the loaders
// ask of a QFileInfo (kind with links followed, link, hidden, whether it may
// be entered or read), worked out once while the folder is read. Values only:
// a listing may be made on one thread and handed to another.
#include <QDir>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class FolderReader;
}

namespace folvane {

class ListedEntry
{
public:
    // The entry where a reader stands, under the name decodeAndFilter gave it. An
    // entry of an earlier read under the same name and of the same kind that may
    // be opened lends that answer, which is then not asked again.
    static ListedEntry fromReader(platform::FolderReader* reader, const QString& name,
                                  const ListedEntry* known = nullptr);

    // The name as QDir gives it: decoded by the locale's codec (UTF-8 here). A name
    // that the codec cannot decode is never listed, as QDir leaves it out too.
    const QString& fileName() const { return m_name; }
    bool isDir() const { return (m_flags & kDir) != 0; }   // links followed
    bool isFile() const { return (m_flags & kFile) != 0; } // a regular file, links followed
    bool isSymLink() const { return (m_flags & kSymLink) != 0; }
    bool isHidden() const { return m_name.startsWith(QLatin1Char('.')); }
    // Asked of folders only: whether the folder may be entered.
    bool isExecutable() const
    {
        Q_ASSERT(isDir());
        return (m_flags & kMayOpen) != 0;
    }
    // Asked of files only: whether the file may be read.
    bool isReadable() const
    {
        Q_ASSERT(isFile());
        return (m_flags & kMayOpen) != 0;
    }
    // What follows the name's last dot; empty without one.
    QString suffix() const;

private:
    enum Flag : std::uint8_t
    {
        kDir = 1,
        kFile = 2,
        kSymLink = 4,
        kMayOpen = 8,
    };

    QString m_name;
    std::uint8_t m_flags = 0;
};

// The bytes that open a folder named as QDir names it (an empty path is the current folder).
std::string nativeFolderPath(const QString& path);

// A digest of one read of a folder before anything is decoded, filtered or
// sorted: every entry's raw name and kind in the system's order, with the
// filter and the codec that the listing applies. Two reads of one folder with
// equal digests list the same names; a digest that differs says nothing (the
// system may merely give the same entries in another order).
class RawReadDigest
{
public:
    void addSetting(std::uint64_t value);
    // One entry; kind is the reader's answers on it as one number.
    void addEntry(const char* name, std::size_t length, unsigned kind);

    bool operator==(const RawReadDigest& other) const
    {
        return m_count == other.m_count && m_bytes == other.m_bytes && m_a == other.m_a && m_b == other.m_b;
    }
    bool operator!=(const RawReadDigest& other) const { return !(*this == other); }

private:
    void addWord(std::uint64_t word);

    std::uint64_t m_count = 0;
    std::uint64_t m_bytes = 0;
    // Two independent lanes: 128 bits, so that a chance collision is out of reach.
    std::uint64_t m_a = 0x9E3779B97F4A7C15ull;
    std::uint64_t m_b = 0xC2B2AE3D27D4EB4Full;
};

class FolderListing
{
public:
    // Reads the folder as listFolder(path, showFiles) lists it: false, and an
    // empty listing, when there is no such folder; a folder that cannot be read,
    // and the empty path, list no entries.
    bool read(const QString& path, int showFiles);

    // What a second read of a folder found beside this listing.
    enum class Reread
    {
        Unchanged, // exactly the raw sequence that made this listing: the same names
        Listed,    // anything else: the fresh listing, made from that same read
        Missing,   // no such folder
    };
    // Reads the folder once. While the raw entries are those that made this
    // listing nothing is decoded or sorted; otherwise the entries already read
    // become what read(path, showFiles) would list, in *fresh, where an entry
    // that this listing holds under the same name and kind keeps its answer on
    // access (as an unchanged folder keeps every answer).
    Reread reread(const QString& path, int showFiles, FolderListing* fresh) const;
    // The same names in the same order.
    bool sameNames(const FolderListing& other) const;

    // Descending names as QDir::Name | QDir::Reversed sorts them (QString order,
    // case-sensitive), "." and ".." among them.
    const std::vector<ListedEntry>& entries() const { return m_entries; }
    // The entry's path as QFileInfo::filePath gives it for the same listing, in a
    // buffer of its own size (a record keeps it as long as it lives; a sum of two
    // strings would leave room to grow).
    QString filePath(const ListedEntry& entry) const
    {
        QString path;
        path.reserve(m_prefix.size() + entry.fileName().size());
        return path.append(m_prefix).append(entry.fileName());
    }
    // Nothing, or two entries of which one is "." or "..": no child lists at all.
    bool holdsNothing() const;

    // The entry where a reader stands, under a QDir filter of Dirs, Files and
    // Hidden: false when QDir would leave it out. Every check but the one on the
    // name waits until the filter needs it.
    static bool decodeAndFilter(platform::FolderReader* reader, QDir::Filters filters, QString* name);

private:
    // An empty listing of path, its digest started.
    void start(const QString& path, int showFiles);
    // The entries of the rest of the reader's read, sorted; the raw entries into
    // digest when given; known lends its entries' answers on access.
    void take(platform::FolderReader* reader, int showFiles, RawReadDigest* digest,
              const FolderListing* known = nullptr);
    // This listing's entry of that name, or null.
    const ListedEntry* find(const QString& name) const;

    QString m_prefix; // the folder's path and a separator
    std::vector<ListedEntry> m_entries;
    RawReadDigest m_rawRead; // of the read that made m_entries
};

} // namespace folvane

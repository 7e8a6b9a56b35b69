#include "folvane_ui/folderlisting.h"

#include <QFile>
#include <QTextCodec>
#include <algorithm>
#include <cstring>

#include "folvane_ui/folvanelisting.h"
#include "platform/folderreader.h"

namespace folvane {

namespace {

constexpr int kUtf8Mib = 106;

bool isAscii(const char* bytes, std::size_t length)
{
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// QDir's listing leaves out a name that the locale's codec cannot decode (with
// UTF-8: a name that is not valid UTF-8). A name is decoded as the tail of its
// path is, so a byte-order mark in front stays.
bool decodeName(const char* bytes, std::size_t length, QString* name)
{
    const int size = static_cast<int>(length);
    QTextCodec* codec = QTextCodec::codecForLocale();
    if (codec->mibEnum() == kUtf8Mib && isAscii(bytes, length)) {
        *name = QString::fromLatin1(bytes, size);
        return true;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *name = codec->toUnicode(bytes, size, &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QString ListedEntry::suffix() const
{
    const int dot = m_name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : m_name.mid(dot + 1);
}

ListedEntry ListedEntry::fromReader(platform::FolderReader* reader, const QString& name,
                                    const ListedEntry* known)
{
    ListedEntry entry;
    entry.m_name = name;
    const platform::EntryKind kind = reader->kind();
    if (kind == platform::EntryKind::Folder) {
        entry.m_flags = kDir;
    } else if (kind == platform::EntryKind::File) {
        entry.m_flags = kFile;
    }
    if (reader->isSymLink()) {
        entry.m_flags |= kSymLink;
    }
    if ((entry.m_flags & (kDir | kFile)) == 0) {
        return entry;
    }
    // Only a yes is lent: an entry refused before has no row, and asked again it
    // gets one once its mode lets the picker open it.
    if (known != nullptr && known->m_flags == (entry.m_flags | kMayOpen)) {
        entry.m_flags |= kMayOpen;
    } else if (kind == platform::EntryKind::Folder ? reader->mayEnter() : reader->mayRead()) {
        entry.m_flags |= kMayOpen;
    }
    return entry;
}

bool FolderListing::decodeAndFilter(platform::FolderReader* reader, QDir::Filters filters, QString* name)
{
    Q_ASSERT((filters & ~(QDir::Dirs | QDir::Files | QDir::Hidden)) == 0 && (filters & QDir::Dirs));
    if (!decodeName(reader->name(), reader->nameLength(), name)) {
        return false;
    }
    if (!(filters & QDir::Hidden) && name->startsWith(QLatin1Char('.')) && !isDotOrDotDot(*name)) {
        return false;
    }
    // Without QDir::System only folders, files and links that lead somewhere are listed.
    const platform::EntryKind kind = reader->kind();
    const bool folderOrFile = kind == platform::EntryKind::Folder || kind == platform::EntryKind::File;
    if (!folderOrFile && (kind == platform::EntryKind::Missing || !reader->isSymLink())) {
        return false;
    }
    return kind != platform::EntryKind::File || (filters & QDir::Files);
}

namespace {

// QDir::Name | QDir::Reversed: descending by QString::compare, case-sensitive.
bool listsBefore(const QString& a, const QString& b)
{
    return b < a;
}

// What decides whether and under which name the listing keeps an entry besides
// its bytes: the kind with links followed, and whether it is a link. Free where
// the directory entry records the kind; a link or an unrecorded kind costs the
// stat that the filter would make anyway.
unsigned rawKind(platform::FolderReader* reader)
{
    return static_cast<unsigned>(reader->kind()) * 2u + (reader->isSymLink() ? 1u : 0u);
}

// Starts a digest of one read: what the listing applies to the raw entries.
RawReadDigest startDigest(int showFiles)
{
    RawReadDigest digest;
    digest.addSetting(static_cast<std::uint64_t>(listingFilters(showFiles)));
    digest.addSetting(static_cast<std::uint64_t>(QTextCodec::codecForLocale()->mibEnum()));
    return digest;
}

// Hands take() every entry of the rest of the reader's read that the listing
// holds, with its name, in the system's order, and digests every raw entry into
// digest when one is given.
template <class Take>
void walkEntries(platform::FolderReader* reader, int showFiles, RawReadDigest* digest, const Take& take)
{
    const QDir::Filters filters = listingFilters(showFiles);
    QString name;
    while (reader->next()) {
        if (digest != nullptr) {
            digest->addEntry(reader->name(), reader->nameLength(), rawKind(reader));
        }
        if (FolderListing::decodeAndFilter(reader, filters, &name)) {
            take(reader, name);
        }
    }
}

std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

} // namespace

void RawReadDigest::addWord(std::uint64_t word)
{
    // The mixing steps of MurmurHash3's 128-bit body, one word into both lanes.
    std::uint64_t k1 = word * 0x87C37B91114253D5ull;
    k1 = rotl(k1, 31) * 0x4CF5AD432745937Full;
    m_a = (rotl(m_a ^ k1, 27) + m_b) * 5 + 0x52DCE729;
    std::uint64_t k2 = word * 0x4CF5AD432745937Full;
    k2 = rotl(k2, 33) * 0x87C37B91114253D5ull;
    m_b = (rotl(m_b ^ k2, 31) + m_a) * 5 + 0x38495AB5;
}

void RawReadDigest::addSetting(std::uint64_t value)
{
    addWord(value);
}

void RawReadDigest::addEntry(const char* name, std::size_t length, unsigned kind)
{
    ++m_count;
    m_bytes += length;
    // The length first, so that the zero padding of the last word is no character.
    addWord((static_cast<std::uint64_t>(length) << 8) | kind);
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, name + at, 8);
        addWord(word);
    }
    if (at < length) {
        std::uint64_t word = 0;
        std::memcpy(&word, name + at, length - at);
        addWord(word);
    }
}

std::string nativeFolderPath(const QString& path)
{
    return path.isEmpty() ? std::string(".") : QFile::encodeName(path).toStdString();
}

void FolderListing::start(const QString& path, int showFiles)
{
    m_entries.clear();
    const QString folder = QDir(path).path();
    m_prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_rawRead = startDigest(showFiles);
}

void FolderListing::take(platform::FolderReader* reader, int showFiles, RawReadDigest* digest,
                         const FolderListing* known)
{
    walkEntries(reader, showFiles, digest, [this, known](platform::FolderReader* at, const QString& name) {
        m_entries.push_back(
            ListedEntry::fromReader(at, name, known != nullptr ? known->find(name) : nullptr));
    });
    std::sort(m_entries.begin(), m_entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return listsBefore(a.fileName(), b.fileName());
    });
}

bool FolderListing::read(const QString& path, int showFiles)
{
    start(path, showFiles);
    // The empty path names a folder for QDir, but one in which nothing is listed.
    if (path.isEmpty()) {
        return true;
    }
    platform::FolderReader reader(nativeFolderPath(path));
    if (reader.state() == platform::FolderOpen::Missing) {
        m_prefix.clear();
        return false;
    }
    take(&reader, showFiles, &m_rawRead);
    return true;
}

FolderListing::Reread FolderListing::reread(const QString& path, int showFiles, FolderListing* fresh) const
{
    Q_ASSERT(fresh != nullptr && fresh != this);
    fresh->start(path, showFiles);
    if (path.isEmpty()) {
        return m_entries.empty() && m_rawRead == fresh->m_rawRead ? Reread::Unchanged : Reread::Listed;
    }
    platform::FolderReader reader(nativeFolderPath(path));
    if (reader.state() == platform::FolderOpen::Missing) {
        fresh->m_prefix.clear();
        return Reread::Missing;
    }
    // The raw entries first; they are kept, so that a change is listed from this same read.
    reader.keepEntries();
    while (reader.next()) {
        fresh->m_rawRead.addEntry(reader.name(), reader.nameLength(), rawKind(&reader));
    }
    if (fresh->m_rawRead == m_rawRead) {
        return Reread::Unchanged;
    }
    reader.rewind();
    fresh->take(&reader, showFiles, nullptr, this);
    return Reread::Listed;
}

const ListedEntry* FolderListing::find(const QString& name) const
{
    const auto at = std::lower_bound(
        m_entries.begin(), m_entries.end(), name,
        [](const ListedEntry& entry, const QString& key) { return listsBefore(entry.fileName(), key); });
    return at != m_entries.end() && at->fileName() == name ? &*at : nullptr;
}

bool FolderListing::sameNames(const FolderListing& other) const
{
    return std::equal(
        m_entries.begin(), m_entries.end(), other.m_entries.begin(), other.m_entries.end(),
        [](const ListedEntry& a, const ListedEntry& b) { return a.fileName() == b.fileName(); });
}

bool FolderListing::holdsNothing() const
{
    return listHoldsNothing(m_entries);
}

} // namespace folvane

#include "folvane_ui/folderlisting.h"

#include <QFile>
#include <QTextCodec>
#include <algorithm>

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

ListedEntry ListedEntry::fromReader(platform::FolderReader* reader, const QString& name)
{
    ListedEntry entry;
    entry.m_name = name;
    switch (reader->kind()) {
    case platform::EntryKind::Folder:
        entry.m_flags = kDir | (reader->mayEnter() ? kMayOpen : 0);
        break;
    case platform::EntryKind::File:
        entry.m_flags = kFile | (reader->mayRead() ? kMayOpen : 0);
        break;
    default:
        break;
    }
    if (reader->isSymLink()) {
        entry.m_flags |= kSymLink;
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

bool FolderListing::read(const QString& path, int showFiles)
{
    m_entries.clear();
    const QString folder = QDir(path).path();
    m_prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (path.isEmpty()) {
        return true; // QDir takes it for the current folder, but lists nothing there
    }
    platform::FolderReader reader(QFile::encodeName(path).toStdString());
    if (reader.state() == platform::FolderOpen::Missing) {
        m_prefix.clear();
        return false;
    }
    const QDir::Filters filters = listingFilters(showFiles);
    QString name;
    while (reader.next()) {
        if (!decodeAndFilter(&reader, filters, &name)) {
            continue;
        }
        m_entries.push_back(ListedEntry::fromReader(&reader, name));
    }
    // QDir::Name | QDir::Reversed: descending by QString::compare, case-sensitive.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return b.fileName() < a.fileName(); });
    return true;
}

bool FolderListing::holdsNothing() const
{
    return listHoldsNothing(m_entries);
}

} // namespace folvane

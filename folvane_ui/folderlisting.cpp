#include "folvane_ui/folderlisting.h"

#include <QFile>
#include <algorithm>

#include "folvane_ui/folvanelisting.h"
#include "platform/folderreader.h"

namespace folvane {

namespace {

bool isAscii(const char* bytes, std::size_t length)
{
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// QDir's listing skips a name that does not come back as the same bytes
// through the file-name codec (a name that is not valid UTF-8, say).
bool decodeName(const char* bytes, std::size_t length, QString* name)
{
    const int size = static_cast<int>(length);
    if (isAscii(bytes, length)) {
        *name = QString::fromLatin1(bytes, size);
        return true;
    }
    const QByteArray raw = QByteArray::fromRawData(bytes, size);
    *name = QFile::decodeName(raw);
    return QFile::encodeName(*name) == raw;
}

} // namespace

std::string nativeFolderPath(const QString& path)
{
    return path.isEmpty() ? std::string(".") : QFile::encodeName(path).toStdString();
}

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
    platform::FolderReader reader(nativeFolderPath(path));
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

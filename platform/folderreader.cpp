/*
 * Lists a folder by reading raw getdents64 blocks and walking the variable-length records inside
 * them. next() takes the record at m_offset in the current block and turns to nextBlock() when the
 * block is used up, which replays a kept block or reads a new one. Questions about the current
 * entry start from the record's d_type and reach the system through fstatat or faccessat only
 * while the cached answer is -1. The name points into the block, so without keepEntries() a later
 * read overwrites it.
 */
#include "platform/folderreader.h"

#include <cassert>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One read brings a few hundred entries; an emptiness test usually needs only the first read.
constexpr std::size_t kBufferBytes = 32 * 1024;

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    return S_ISREG(mode) ? EntryKind::File : EntryKind::Other;
}

} // namespace

FolderReader::FolderReader(const std::string& path, FinalLink finalLink)
{
    const bool follow = finalLink == FinalLink::Follow;
    m_fd = ::open(path.c_str(),
                  O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (m_fd >= 0) {
        m_state = FolderOpen::Opened;
        return;
    }
    // A folder that exists but cannot be opened (no read permission, no descriptor to spare)
    // lists as empty; anything else is no folder at all.
    struct stat info;
    // Must treat the last link as the open did: under Refuse, a link to a folder is seen by lstat
    // as a link, so the state is Missing and not Unreadable.
    const int found = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    m_state = found == 0 && S_ISDIR(info.st_mode) ? FolderOpen::Unreadable : FolderOpen::Missing;
    // Makes next() return false without ever calling getdents64 on descriptor -1.
    m_ended = true;
}

FolderReader::~FolderReader()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void FolderReader::keepEntries()
{
    // Entries read before keeping began may already have been overwritten in the single reused
    // buffer, so rewind() could not give them back.
    assert(m_blocks.empty());
    m_keep = true;
}

void FolderReader::rewind()
{
    assert(m_keep);
    m_block = 0;
    m_offset = 0;
    m_name = nullptr;
    m_nameLength = 0;
}

bool FolderReader::nextBlock()
{
    // With three kept blocks and m_block 0, two calls move to 1 and 2; on the third, 3 < 3 fails
    // and reading goes on from the descriptor.
    if (m_block + 1 < m_blocks.size()) {
        ++m_block; // a kept block, given again
        m_offset = 0;
        return true;
    }
    if (m_ended) {
        return false;
    }
    if (m_keep || m_blocks.empty()) {
        // Not zeroed: the system writes what is read, and an emptiness test of each of
        // many folders would otherwise clear the whole buffer for a few bytes.
        m_blocks.push_back(Block{std::unique_ptr<char[]>(new char[kBufferBytes]), 0});
    }
    Block& block = m_blocks.back();
    ssize_t got;
    do {
        got = ::getdents64(m_fd, block.bytes.get(), kBufferBytes);
    } while (got < 0 && errno == EINTR);
    // An error ends the listing just as the real end does. The block pushed for this read is
    // dropped when keeping, so a replay meets only filled blocks, and m_block past the last one
    // sends any further next() back here to get false.
    if (got <= 0) {
        m_ended = true;
        if (m_keep) {
            m_blocks.pop_back();
        }
        m_block = m_blocks.size();
        return false;
    }
    block.size = static_cast<std::size_t>(got);
    m_block = m_blocks.size() - 1;
    m_offset = 0;
    return true;
}

bool FolderReader::next()
{
    m_name = nullptr;
    m_nameLength = 0;
    if (m_block >= m_blocks.size() || m_offset >= m_blocks[m_block].size) {
        if (!nextBlock()) {
            return false;
        }
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(m_blocks[m_block].bytes.get() + m_offset);
    // Records differ in length, so d_reclen is the only correct step to the next one.
    m_offset += entry->d_reclen;
    m_name = entry->d_name;
    m_nameLength = std::char_traits<char>::length(entry->d_name);
    m_type = entry->d_type;
    m_link = -1;
    m_kind = -1;
    m_enter = -1;
    m_read = -1;
    switch (m_type) {
    case DT_DIR:
        m_link = 0;
        m_kind = static_cast<std::int8_t>(EntryKind::Folder);
        break;
    case DT_REG:
        m_link = 0;
        m_kind = static_cast<std::int8_t>(EntryKind::File);
        break;
    case DT_BLK:
    case DT_CHR:
    case DT_FIFO:
    case DT_SOCK:
        m_link = 0;
        m_kind = static_cast<std::int8_t>(EntryKind::Other);
        break;
    case DT_LNK:
        // The kind stays unknown, because it is the target's and needs a stat that follows the
        // link.
        m_link = 1;
        break;
    default:
        break; // the file system does not say: asked when needed
    }
    return true;
}

void FolderReader::examineLink()
{
    struct stat info;
    // The entry may have vanished since it was read. Both answers are settled here, so neither is
    // asked again.
    if (::fstatat(m_fd, m_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        m_link = 0;
        m_kind = static_cast<std::int8_t>(EntryKind::Missing);
        return;
    }
    m_link = S_ISLNK(info.st_mode) ? 1 : 0;
    if (m_link == 0) {
        m_kind = static_cast<std::int8_t>(KindOfMode(info.st_mode));
    }
}

bool FolderReader::isSymLink()
{
    if (m_link < 0) {
        examineLink();
    }
    return m_link == 1;
}

EntryKind FolderReader::kind()
{
    // For an entry of unrecorded type, this one call settles the kind unless it is a link; only
    // then does the stat below follow it.
    if (m_kind < 0 && m_link < 0) {
        examineLink();
    }
    if (m_kind < 0) {
        struct stat info;
        m_kind = static_cast<std::int8_t>(::fstatat(m_fd, m_name, &info, 0) == 0 ? KindOfMode(info.st_mode)
                                                                                 : EntryKind::Missing);
    }
    return static_cast<EntryKind>(m_kind);
}

bool FolderReader::mayEnter()
{
    if (m_enter < 0) {
        m_enter = ::faccessat(m_fd, m_name, X_OK, 0) == 0 ? 1 : 0;
    }
    return m_enter == 1;
}

bool FolderReader::mayRead()
{
    if (m_read < 0) {
        m_read = ::faccessat(m_fd, m_name, R_OK, 0) == 0 ? 1 : 0;
    }
    return m_read == 1;
}

} // namespace platform

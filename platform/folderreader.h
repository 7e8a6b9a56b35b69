#pragma once
// Reads one folder through its own descriptor. The folder's path is walked
// once, when it is opened; every later question about an entry is asked
// relative to that descriptor with the entry's single name component, so a
// listing of many entries does not resolve the whole path again for each.
//
// The answers are those of stat(2) and access(2) on the entry's full path
// (links followed, the real user's permissions, root's overrides included),
// but the kind the directory entry itself records is taken without a stat
// wherever it answers: a folder or a regular file that is not a link. A
// reader belongs to one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class FolderOpen
{
    Opened,
    Missing,    // nothing there, not a folder, or a path that cannot be resolved
    Unreadable, // a folder whose entries may not be read
};

// What an entry is, links followed.
enum class EntryKind : std::uint8_t
{
    Folder,
    File,    // a regular file
    Other,   // a FIFO, a socket, a device
    Missing, // a link that leads nowhere (dangling, a loop), or an entry that cannot be examined
};

class FolderReader
{
public:
    // Whether a link as the path's last component is followed to its folder.
    enum class FinalLink
    {
        Follow,
        Refuse, // a link opens as Missing
    };

    // Opens the folder. Nothing is read before next().
    explicit FolderReader(const std::string& path, FinalLink finalLink = FinalLink::Follow);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    FolderOpen state() const { return m_state; }

    // Moves to the next entry, "." and ".." included, in the system's order.
    // False at the end, or when the folder cannot be read any further.
    bool next();

    // Keeps what is read from here on (asked before the first next()), so that
    // rewind() can give the same entries again without reading the folder twice.
    void keepEntries();
    // Back to before the first entry: next() gives the kept entries again, in
    // the same order, then whatever the folder still holds beyond them.
    void rewind();

    // The current entry's name, raw bytes as the system gives them.
    const char* name() const { return m_name; }
    std::size_t nameLength() const { return m_nameLength; }

    // The current entry. Each answer is worked out on the first question and kept.
    bool isSymLink();
    EntryKind kind();
    bool mayEnter(); // access(X_OK): for a folder, whether it may be entered
    bool mayRead();  // access(R_OK)

private:
    void examineLink();

    // Makes the next block of entries current; false when there is none.
    bool nextBlock();

    struct Block
    {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    int m_fd = -1;
    FolderOpen m_state = FolderOpen::Missing;
    // The blocks read: only the last one unless the entries are kept.
    std::vector<Block> m_blocks;
    bool m_keep = false;
    std::size_t m_block = 0; // the current block; m_blocks.size() before the first
    std::size_t m_offset = 0;
    bool m_ended = false;

    const char* m_name = nullptr;
    std::size_t m_nameLength = 0;
    unsigned char m_type = 0; // d_type
    std::int8_t m_link = -1;  // unknown, 0, 1
    std::int8_t m_kind = -1;  // unknown, else an EntryKind
    std::int8_t m_enter = -1;
    std::int8_t m_read = -1;
};

} // namespace platform

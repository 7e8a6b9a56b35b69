#pragma once
// The kinds of tree entries. Which of them take a check mark (ENUM_CHECK_MODE)
// is part of the host's interface, in cfolvaneinterface.h.
#include <cstdint>

enum ENUM_NODE_TYPE : std::int32_t
{
    NODE_FILE = 0,      // leaf row
    NODE_DIR = 1,       // holds at least one listable entry; the only expandable kind
    NODE_EMPTY_DIR = 2, // nothing listable (also a missing folder or a link)
    NODE_NET_DRIVE = 3, // mapped network drive on the root level; folder-like, not expandable
    NODE_UNSET = 4      // not decided yet
};

// A folder of any kind: what a folders-only check mode marks, and what a refresh tests again.
inline bool isFolderLike(ENUM_NODE_TYPE type)
{
    return type == NODE_DIR || type == NODE_EMPTY_DIR || type == NODE_NET_DRIVE;
}

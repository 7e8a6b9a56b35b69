#pragma once
// Encoded bytes in one buffer that keeps its storage between uses: clearing it
// frees nothing and filling it again writes no zeros first. Belongs to one thread.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace ZT {

class ByteBuffer
{
public:
    // Room for count more bytes; write them there, then Commit the number used.
    char* Room(std::size_t count)
    {
        if (m_storage.size() < m_nUsed + count) {
            // Only the grown part is zeroed, once: later uses write over it.
            m_storage.resize(std::max(m_nUsed + count, 2 * m_storage.size()));
        }
        return &m_storage[m_nUsed];
    }
    void Commit(std::size_t count) { m_nUsed += count; }
    void Append(const char* bytes, std::size_t count)
    {
        if (count > 0) {
            std::memcpy(Room(count), bytes, count);
            Commit(count);
        }
    }
    const char* Data() const { return m_storage.data(); }
    std::size_t Size() const { return m_nUsed; }
    void Clear() { m_nUsed = 0; }

private:
    std::string m_storage;
    std::size_t m_nUsed = 0;
};

} // namespace ZT

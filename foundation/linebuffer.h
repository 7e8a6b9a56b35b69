#pragma once
// A growing wide-character buffer that keeps its first characters inline, so
// that building an ordinary log line allocates nothing. Belongs to one thread.
#include <cstddef>
#include <cwchar>
#include <memory>

namespace ZT {

class LineBuffer
{
public:
    LineBuffer() : m_pData(m_inline), m_nSize(0), m_nCapacity(kInline) {}
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;

    void Append(const wchar_t* text, std::size_t count)
    {
        Reserve(m_nSize + count);
        std::wmemcpy(m_pData + m_nSize, text, count);
        m_nSize += count;
    }
    void Push(wchar_t c)
    {
        Reserve(m_nSize + 1);
        m_pData[m_nSize++] = c;
    }
    // Room for count more characters; write them there, then Commit the number used.
    wchar_t* Room(std::size_t count)
    {
        Reserve(m_nSize + count);
        return m_pData + m_nSize;
    }
    void Commit(std::size_t count) { m_nSize += count; }

    // The text with a terminating NUL after it (not counted in Size()).
    const wchar_t* CString()
    {
        Reserve(m_nSize + 1);
        m_pData[m_nSize] = L'\0';
        return m_pData;
    }
    const wchar_t* Data() const { return m_pData; }
    std::size_t Size() const { return m_nSize; }
    void Clear() { m_nSize = 0; }

private:
    static constexpr std::size_t kInline = 256;

    void Reserve(std::size_t needed)
    {
        if (needed > m_nCapacity) {
            Grow(needed);
        }
    }
    void Grow(std::size_t needed)
    {
        std::size_t capacity = m_nCapacity * 2;
        if (capacity < needed) {
            capacity = needed;
        }
        std::unique_ptr<wchar_t[]> larger(new wchar_t[capacity]);
        std::wmemcpy(larger.get(), m_pData, m_nSize);
        m_pHeap = std::move(larger);
        m_pData = m_pHeap.get();
        m_nCapacity = capacity;
    }

    wchar_t m_inline[kInline];
    std::unique_ptr<wchar_t[]> m_pHeap;
    wchar_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nCapacity;
};

} // namespace ZT

#pragma once
// Roots of the library's interfaces, and the byte-stream interface.
#include <cstddef>

#include "foundation/ztypes.h"

namespace ZT {

class NotCopyable
{
protected:
    NotCopyable() = default;
    ~NotCopyable() = default;

public:
    NotCopyable(const NotCopyable&) = delete;
    NotCopyable& operator=(const NotCopyable&) = delete;
};

class Interface : private NotCopyable
{
public:
    virtual ~Interface() = default;
};

class IStream : public virtual Interface
{
public:
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    // Writes all bytes or throws; the buffer is only read.
    virtual void Write(void* buffer, zint size) = 0;
    virtual std::size_t Size() = 0;
    virtual std::size_t LineCount() = 0;
    virtual std::size_t Position() = 0;
    virtual void Skip(std::size_t count) = 0;
    virtual void Seek(std::size_t offset) = 0;
};

} // namespace ZT

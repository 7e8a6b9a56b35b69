#pragma once
// A stream that keeps what is written to it, for the encoders' byte forms.
#include <string>

#include "foundation/interface.h"

namespace testing_support {

class ByteSink : public ZT::IStream
{
public:
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(void* buffer, zint size) override
    {
        bytes.append(static_cast<const char*>(buffer), size);
        ++writes;
    }
    std::size_t Size() override { return bytes.size(); }
    std::size_t LineCount() override { return 0; }
    std::size_t Position() override { return bytes.size(); }
    void Skip(std::size_t) override {}
    void Seek(std::size_t) override {}

    std::string bytes;
    int writes = 0;
};

} // namespace testing_support

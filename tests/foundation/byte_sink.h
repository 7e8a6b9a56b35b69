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

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

} // namespace testing_support

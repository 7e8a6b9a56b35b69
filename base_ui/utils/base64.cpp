/*
 * Converts between bytes and base64 text in buffers that the caller owns. Both directions run the
 * same steps: reject bad input, compute the exact result size in 64 bits, let OutputFits answer a
 * size query or refuse a small buffer, then convert group by group. Nothing is written before
 * those checks pass, so a refused call leaves the output untouched. The two single-character
 * functions search and index the same alphabet table.
 */
#include "base_ui/utils/base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const std::uint64_t kMaxSize = 0xFFFFFFFFull;

// Size query, missing output and a small output, shared by both directions.
bool OutputFits(const void* out, std::uint32_t outSize, std::uint64_t size, std::uint32_t* result)
{
    // False tells the caller to return *result at once: the needed size for a query, 0 for an
    // error. On true, *result is not set.
    if (out == nullptr) {
        *result = (outSize == 0) ? static_cast<std::uint32_t>(size) : 0;
        return false;
    }
    if (outSize < size) {
        *result = 0;
        return false;
    }
    return true;
}

} // namespace

unsigned char Base64CharValue(unsigned char c)
{
    for (unsigned char i = 0; i < 64; ++i) {
        if (static_cast<unsigned char>(kAlphabet[i]) == c) {
            return i;
        }
    }
    return 255;
}

unsigned char Base64ValueChar(signed char value)
{
    if (value < 0 || value > 63) {
        return 255;
    }
    return static_cast<unsigned char>(kAlphabet[static_cast<int>(value)]);
}

std::uint32_t Base64Decode(const char* in, std::uint32_t length, unsigned char* out, std::uint32_t outSize)
{
    if (in == nullptr || length == 0 || length % 4 != 0) {
        return 0;
    }
    std::uint32_t pads = 0;
    // The bound on pads stops the scan for input made only of "=": "====" counts 4 and is then
    // refused.
    while (pads < length && in[length - 1 - pads] == '=') {
        ++pads;
    }
    if (pads > 2) {
        return 0;
    }
    const std::uint64_t groups = length / 4;
    // Each pad takes one byte off the last group: "TWE=" has one group and one pad, so 3 * 0 + 2 =
    // 2 bytes.
    const std::uint64_t size = 3 * (groups - 1) + (3 - pads);
    if (size > kMaxSize) {
        return 0;
    }
    std::uint32_t result = 0;
    if (!OutputFits(out, outSize, size, &result)) {
        return result;
    }

    auto value = [in](std::uint64_t at) -> unsigned int {
        return Base64CharValue(static_cast<unsigned char>(in[at]));
    };
    std::uint64_t written = 0;
    for (std::uint64_t group = 0; group < groups; ++group) {
        const std::uint64_t at = group * 4;
        const unsigned int a = value(at);
        const unsigned int b = value(at + 1);
        const unsigned int c = value(at + 2);
        const unsigned int d = value(at + 3);
        // The casts drop bits above the low eight. "TWFu" has the values 19, 22, 5, 46 and gives
        // 77, 97, 110.
        const unsigned char bytes[3] = {static_cast<unsigned char>((a << 2) | ((b >> 4) & 3)),
                                        static_cast<unsigned char>((b << 4) | ((c >> 2) & 15)),
                                        static_cast<unsigned char>((c << 6) | d)};
        // A pad reads as 255 and spoils only the bytes it helps to form; the shorter count keeps
        // those out of the output.
        const std::uint32_t count = (group + 1 < groups) ? 3 : 3 - pads;
        std::memcpy(out + written, bytes, count);
        written += count;
    }
    return static_cast<std::uint32_t>(size);
}

std::uint32_t Base64Encode(const unsigned char* in, std::uint32_t length, char* out, std::uint32_t outSize)
{
    if (in == nullptr || length == 0) {
        return 0;
    }
    // A started group takes four full characters: 4 bytes need 4 * 1 + 4 = 8. The sum can pass 32
    // bits for a large length, hence the wide type.
    const std::uint64_t size = 4 * (static_cast<std::uint64_t>(length) / 3) + ((length % 3 != 0) ? 4 : 0);
    if (size > kMaxSize) {
        return 0;
    }
    std::uint32_t result = 0;
    if (!OutputFits(out, outSize, size, &result)) {
        return result;
    }

    // The mask lets callers pass a shifted block without clearing its upper bits, and keeps the
    // value within 0..63.
    auto put = [](unsigned int value) -> char {
        return static_cast<char>(Base64ValueChar(static_cast<signed char>(value & 63)));
    };
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    while (from + 3 <= length) {
        const unsigned int block = (static_cast<unsigned int>(in[from]) << 16) |
                                   (static_cast<unsigned int>(in[from + 1]) << 8) | in[from + 2];
        out[to] = put(block >> 18);
        out[to + 1] = put(block >> 12);
        out[to + 2] = put(block >> 6);
        out[to + 3] = put(block);
        from += 3;
        to += 4;
    }
    const std::uint64_t rest = length - from;
    // One byte left over gives two characters and two pads: 77 becomes 19 and 16, "TQ==".
    if (rest == 1) {
        const unsigned int block = static_cast<unsigned int>(in[from]) << 16;
        out[to] = put(block >> 18);
        out[to + 1] = put(block >> 12);
        out[to + 2] = '=';
        out[to + 3] = '=';
    } else if (rest == 2) {
        // Two bytes give three characters and one pad: 77, 97 become "TWE=".
        const unsigned int block =
            (static_cast<unsigned int>(in[from]) << 16) | (static_cast<unsigned int>(in[from + 1]) << 8);
        out[to] = put(block >> 18);
        out[to + 1] = put(block >> 12);
        out[to + 2] = put(block >> 6);
        out[to + 3] = '=';
    }
    return static_cast<std::uint32_t>(size);
}

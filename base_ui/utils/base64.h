#pragma once
// Base64 of byte buffers (RFC 4648 alphabet, "=" as the pad character).
// Every error gives 0: null or empty input, a bad length or too many pads
// (decoding), a null output with a non-zero size, an output too small, or a
// result that does not fit 32 bits. A null output with size 0 asks for the size.
// No terminator is written.
#include <cstdint>

// Position of c in the alphabet, 255 when it is not in it ("=" included).
unsigned char Base64CharValue(unsigned char c);
// The alphabet character for 0..63, 255 for any other value.
unsigned char Base64ValueChar(signed char value);

std::uint32_t Base64Decode(const char* in, std::uint32_t length, unsigned char* out, std::uint32_t outSize);
std::uint32_t Base64Encode(const unsigned char* in, std::uint32_t length, char* out, std::uint32_t outSize);

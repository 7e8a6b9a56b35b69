#include "platform/textconv.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A Unicode scalar value: neither a surrogate nor above U+10FFFF.
bool IsScalar(wchar_t c)
{
    // The unsigned cast turns a negative wchar_t into a huge number, which the upper bound then
    // refuses.
    const auto cp = static_cast<std::uint32_t>(c);
    return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF);
}

char32_t Sanitize(wchar_t c)
{
    return IsScalar(c) ? static_cast<char32_t>(c) : kReplacement;
}

// One scalar value; returns the end of what it wrote.
char* PutUtf8(char* p, char32_t cp)
{
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// UTF-8 of count characters, put one at a time by put(p, c), which returns the
// end of what it wrote. Text is nearly all ASCII: a block of ASCII characters is
// narrowed sixteen at a time, without put.
template <typename Put>
std::size_t EncodeUtf8Blocks(const wchar_t* text, std::size_t count, char* out, Put put)
{
    constexpr std::size_t kBlock = 16;
    char* p = out;
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "the block path narrows 32-bit characters");
    const __m128i high = _mm_set1_epi32(~0x7F); // any bit above ASCII, the sign included
    const __m128i zero = _mm_setzero_si128();
    for (; i + kBlock <= count; i += kBlock) {
        const auto* at = reinterpret_cast<const __m128i*>(text + i);
        const __m128i a = _mm_loadu_si128(at);
        const __m128i b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2);
        const __m128i d = _mm_loadu_si128(at + 3);
        const __m128i any = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) != 0xFFFF) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                p = put(p, text[i + k]);
            }
            continue;
        }
        // Every value is below 0x80: the packs cannot saturate.
        const __m128i ab = _mm_packs_epi32(a, b);
        const __m128i cd = _mm_packs_epi32(c, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(ab, cd));
        p += kBlock;
    }
#endif
    for (; i < count; ++i) {
        p = put(p, text[i]);
    }
    return static_cast<std::size_t>(p - out);
}

// UTF-8 of count characters; a value that is no scalar value is written as the
// bytes of `other` (U+FFFD, or the locale's '?').
std::size_t EncodeUtf8With(const wchar_t* text, std::size_t count, char* out, char32_t other)
{
    return EncodeUtf8Blocks(text, count, out, [other](char* p, wchar_t c) {
        return PutUtf8(p, IsScalar(c) ? static_cast<char32_t>(c) : other);
    });
}

// The environment's locale, made once; the process's own setlocale is not touched.
locale_t EnvironmentLocale()
{
    // Falls back to "C" when the environment names a locale that is not installed. The object is
    // kept for the life of the process, so a scope can use it at any time.
    static const locale_t loc = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (!l) {
            l = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        }
        return l;
    }();
    return loc;
}

// Switches the locale of the calling thread only and puts the previous one back on every way out,
// exceptions included.
class LocaleScope
{
public:
    LocaleScope() : m_old(::uselocale(EnvironmentLocale())) {}
    ~LocaleScope() { ::uselocale(m_old); }

private:
    locale_t m_old;
};

// Encodes through fill into a string with room for most characters.
template <typename Fill>
std::string EncodedText(const wchar_t* text, std::size_t count, std::size_t mostBytes, Fill fill)
{
    std::string out;
    if (!text) {
        return out;
    }
    out.resize(count * mostBytes);
    out.resize(fill(text, count, &out[0]));
    return out;
}

bool CharsetIsUtf8()
{
    static const bool utf8 = [] {
        const char* charset = ::nl_langinfo_l(CODESET, EnvironmentLocale());
        return charset && (::strcasecmp(charset, "UTF-8") == 0 || ::strcasecmp(charset, "UTF8") == 0);
    }();
    return utf8;
}

} // namespace

std::size_t EncodeUtf8(const wchar_t* text, std::size_t count, char* out)
{
    return EncodeUtf8With(text, count, out, kReplacement);
}

std::string WideToUtf8(const wchar_t* text, std::size_t count)
{
    return EncodedText(text, count, kUtf8MaxBytes, EncodeUtf8);
}

namespace {

// Byte 0xE9 is kept as U+DCE9. These are lone low surrogates, which valid UTF-8 never decodes to,
// so an escape cannot be confused with real text.
constexpr char32_t kEscapeBase = 0xDC00;

// One UTF-8 sequence at s[i]: its code point and length, or 0 when the bytes
// there are not a valid, shortest encoding of a scalar value.
std::size_t DecodeUtf8(const unsigned char* s, std::size_t i, std::size_t length, char32_t* cp)
{
    const unsigned char b = s[i];
    // need counts the continuation bytes; min is the smallest code point that requires that
    // length. C0 80 decodes to 0, below its min of 0x80, and is refused as overlong.
    std::size_t need = 0;
    char32_t min = 0;
    if (b < 0x80) {
        *cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        need = 1, *cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        need = 2, *cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        need = 3, *cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    std::size_t j = 1;
    for (; j <= need && i + j < length && (s[i + j] & 0xC0) == 0x80; ++j) {
        *cp = (*cp << 6) | (s[i + j] & 0x3F);
    }
    // j <= need means that the sequence was cut short by the end or by a byte that is no
    // continuation. *cp may already hold a partial value, so callers look at the length first.
    if (j <= need || *cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) {
        return 0;
    }
    return need + 1;
}

// How far an invalid sequence reaches: its lead byte and the continuation bytes
// that follow it (at least one byte).
std::size_t InvalidSpan(const unsigned char* s, std::size_t i, std::size_t length)
{
    std::size_t j = 1;
    const unsigned char b = s[i];
    // A stray continuation byte or an impossible lead byte gets 0, so the span is that byte alone.
    // For E2 82 41 the span is 2: one U+FFFD, and the 'A' is decoded normally.
    const std::size_t need = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    for (; j <= need && i + j < length && (s[i + j] & 0xC0) == 0x80; ++j) {
    }
    return j;
}

} // namespace

namespace {

// UTF-8 to wide text; an invalid sequence becomes U+FFFD, or with escapes each
// of its bytes on its own becomes U+DC80..U+DCFF.
std::wstring DecodeUtf8Text(const char* text, std::size_t length, bool escapes)
{
    std::wstring out;
    if (!text) {
        return out;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(s, i, length, &cp);
        if (n > 0) {
            out.push_back(static_cast<wchar_t>(cp));
            i += n;
        } else if (escapes) {
            // Only the first byte is escaped: what follows is decoded afresh.
            out.push_back(static_cast<wchar_t>(kEscapeBase + s[i]));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacement));
            i += InvalidSpan(s, i, length);
        }
    }
    return out;
}

} // namespace

std::wstring Utf8ToWide(const char* text, std::size_t length)
{
    return DecodeUtf8Text(text, length, false);
}

std::wstring FileNameToWide(const char* bytes, std::size_t length)
{
    return DecodeUtf8Text(bytes, length, true);
}

std::string WideToFileName(const wchar_t* text, std::size_t count)
{
    // Every log line opens its file by name: the name is narrowed in blocks.
    return EncodedText(text, count, kUtf8MaxBytes, [](const wchar_t* from, std::size_t n, char* out) {
        return EncodeUtf8Blocks(from, n, out, [](char* p, wchar_t c) {
            const auto cp = static_cast<std::uint32_t>(c);
            if (cp >= kEscapeBase + 0x80 && cp <= kEscapeBase + 0xFF) {
                *p++ = static_cast<char>(cp - kEscapeBase);
                return p;
            }
            return PutUtf8(p, Sanitize(c));
        });
    });
}

namespace {

// One character, as a unit or a surrogate pair; returns the end of what it wrote.
char* PutUtf16Le(char* p, wchar_t c)
{
    const auto put = [&p](std::uint32_t unit) {
        *p++ = static_cast<char>(unit & 0xFF);
        *p++ = static_cast<char>((unit >> 8) & 0xFF);
    };
    const char32_t cp = Sanitize(c);
    if (cp >= 0x10000) {
        // U+1F600 leaves v = 0xF600: the top ten bits, 0x3D, give D83D and the low ten, 0x200,
        // give DE00, stored as 3D D8 00 DE.
        const std::uint32_t v = cp - 0x10000;
        put(0xD800 + (v >> 10));
        put(0xDC00 + (v & 0x3FF));
    } else {
        put(cp);
    }
    return p;
}

} // namespace

// Writes no terminator and checks no size: out must have room for the worst case, four bytes a
// character. Returns the bytes written.
std::size_t EncodeUtf16Le(const wchar_t* text, std::size_t count, char* out)
{
    // Log text is nearly all below U+D800: a block of such characters is one
    // unit each, narrowed eight at a time. Any other block goes character by character.
    constexpr std::size_t kBlock = 8;
    char* p = out;
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "the block path narrows 32-bit characters");
    // Signed compares: a negative wchar_t is no character and must fail the test too.
    const __m128i highest = _mm_set1_epi32(0xD7FF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + kBlock <= count; i += kBlock) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 4));
        const __m128i outside =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi32(a, zero), _mm_cmpgt_epi32(a, highest)),
                         _mm_or_si128(_mm_cmplt_epi32(b, zero), _mm_cmpgt_epi32(b, highest)));
        // A single character outside the range sends all eight through the slow path; the next
        // block tries the fast one again.
        if (_mm_movemask_epi8(outside) != 0) {
            for (std::size_t k = 0; k < kBlock; ++k) {
                p = PutUtf16Le(p, text[i + k]);
            }
            continue;
        }
        // The pack saturates signed values: each unit is sign-extended from its
        // low 16 bits first, so that it comes out unchanged.
        const __m128i a16 = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        // Without this, 0xABCD would be packed as 0x7FFF; extended to 0xFFFFABCD it is a small
        // negative number and keeps its low 16 bits.
        const __m128i b16 = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(a16, b16));
        p += 2 * kBlock;
    }
#endif
    // Takes the last characters short of a block, or the whole text when there is no SSE2.
    for (; i < count; ++i) {
        p = PutUtf16Le(p, text[i]);
    }
    return static_cast<std::size_t>(p - out);
}

// Out needs room for count characters. On false it may be partly filled or hold widened non-ASCII
// bytes, so its contents must not be used.
bool WidenAscii(const char* text, std::size_t count, wchar_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // movemask gathers the top bit of each of the 16 bytes; a set one means a byte of 0x80 or
        // more.
        if (_mm_movemask_epi8(bytes) != 0) {
            return false;
        }
        // Interleaving with zeros twice widens 8 to 16 and then 32 bits, so 16 bytes fill four
        // vectors, in order.
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    // The tail collects all bits and tests them once at the end instead of branching on each byte.
    unsigned char any = 0;
    for (; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        any |= byte;
        out[i] = static_cast<wchar_t>(byte);
    }
    return (any & 0x80) == 0;
}

std::string WideToUtf16Le(const wchar_t* text, std::size_t count)
{
    std::string out;
    if (!text) {
        return out;
    }
    // Sized for the worst case because the encoder does not check, then cut to the length it
    // returns.
    out.resize(count * kUtf16LeMaxBytes);
    out.resize(EncodeUtf16Le(text, count, &out[0]));
    return out;
}

std::wstring Utf16LeToWide(const char* bytes, std::size_t length)
{
    std::wstring out;
    if (!bytes) {
        return out;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(bytes);
    // An odd last byte is dropped. A leading byte order mark gets no special treatment and comes
    // out as U+FEFF.
    const std::size_t units = length / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = s[2 * i] | (s[2 * i + 1] << 8);
        // The second unit is consumed only if it completes the pair. D83D 0041 therefore gives
        // U+FFFD and then 'A', while D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = s[2 * i + 2] | (s[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

std::size_t LocaleMaxBytes()
{
    return CharsetIsUtf8() ? kUtf8MaxBytes : MB_LEN_MAX;
}

std::size_t EncodeLocaleByCharacter(const wchar_t* text, std::size_t count, char* out)
{
    LocaleScope scope;
    char* p = out;
    for (std::size_t i = 0; i < count; ++i) {
        // glibc would write the old 4- to 6-byte forms for values past U+10FFFF.
        std::mbstate_t state{};
        const std::size_t n =
            IsScalar(text[i]) ? std::wcrtomb(p, text[i], &state) : static_cast<std::size_t>(-1);
        if (n == static_cast<std::size_t>(-1)) {
            *p++ = '?';
        } else {
            p += n;
        }
    }
    return static_cast<std::size_t>(p - out);
}

std::size_t EncodeLocale(const wchar_t* text, std::size_t count, char* out)
{
    // The C library's UTF-8 writes every scalar value as its exact UTF-8, NUL as one zero byte.
    return CharsetIsUtf8() ? EncodeUtf8With(text, count, out, U'?')
                           : EncodeLocaleByCharacter(text, count, out);
}

std::string WideToLocale(const wchar_t* text, std::size_t count)
{
    return EncodedText(text, count, LocaleMaxBytes(), EncodeLocale);
}

std::wstring LocaleToWide(const char* text, std::size_t length)
{
    std::wstring out;
    if (!text) {
        return out;
    }
    LocaleScope scope;
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < length) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, text + i, length - i, &state);
        // -1 is an invalid sequence, -2 one cut off by the end of the text. Either way one byte is
        // replaced and skipped, and the state is cleared because it may hold half a character.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            state = std::mbstate_t{};
            ++i;
        } else if (n == 0) {
            out.push_back(L'\0');
            ++i;
        } else {
            out.push_back(c);
            i += n;
        }
    }
    return out;
}

} // namespace platform

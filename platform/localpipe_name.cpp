// Pipe names to socket file names.
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <string>

#include "platform/localpipe.h"
#include "platform/textconv.h"

namespace platform {

namespace {

// The limit counts characters after escaping: 34 bytes that all need escaping come to 102 and are
// hashed, while a plain name of exactly 100 is kept.
constexpr std::size_t kMaxFileName = 100;

// Folding must not depend on the caller's locale: both ends of a pipe have to
// arrive at the same file.
wchar_t FoldCase(wchar_t c)
{
    // Created on the first call and kept for the life of the process. If the locale cannot be
    // made, the handle stays null and only A to Z are folded.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8) {
        return static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), utf8));
    }
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// The percent sign is not plain, so one in a pipe name becomes %25 and cannot pass for an escape.
void AppendEscaped(std::string* out, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    out->push_back('%');
    out->push_back(kHex[c >> 4]);
    out->push_back(kHex[c & 0x0F]);
}

std::uint64_t Fnv1a64(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}
} // namespace

std::string PipeFileName(const std::wstring& name)
{
    std::wstring folded(name);
    for (wchar_t& c : folded) {
        c = FoldCase(c);
    }
    const std::string bytes = WideToUtf8(folded.data(), folded.size());
    if (bytes.empty()) {
        return "%00";
    }
    std::string out;
    // Both consist of plain characters and would otherwise come out unchanged, naming the folder
    // itself or its parent; ".." becomes "%2E%2E".
    if (bytes == "." || bytes == "..") {
        for (const unsigned char c : bytes) {
            AppendEscaped(&out, c);
        }
        return out;
    }
    for (const unsigned char c : bytes) {
        if (IsPlain(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            AppendEscaped(&out, c);
        }
    }
    // No escape starts with "%h", as h is no hex digit, so a hashed name cannot equal an escaped
    // one. It has 18 characters, leading zeros included.
    if (out.size() > kMaxFileName) {
        static const char kHex[] = "0123456789abcdef";
        const std::uint64_t hash = Fnv1a64(out);
        out = "%h";
        for (int shift = 60; shift >= 0; shift -= 4) {
            out.push_back(kHex[(hash >> shift) & 0x0F]);
        }
    }
    return out;
}

} // namespace platform

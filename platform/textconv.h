#pragma once
// Text conversions. Wide text is one code point per wchar_t here; bytes that
// leave the process are encoded explicitly.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Exact UTF-8; a lone surrogate or a value above U+10FFFF becomes U+FFFD.
std::string WideToUtf8(const wchar_t* text, std::size_t count);
// The same into out, which has room for kUtf8MaxBytes per character; returns the
// bytes written.
constexpr std::size_t kUtf8MaxBytes = 4;
std::size_t EncodeUtf8(const wchar_t* text, std::size_t count, char* out);
// Invalid sequences become U+FFFD.
std::wstring Utf8ToWide(const char* text, std::size_t length);

// File names as the system gives and takes them: UTF-8, except that a byte
// which does not decode becomes U+DC80..U+DCFF (0x80..0xFF) and comes back as
// that same byte, so every name round-trips byte for byte.
std::wstring FileNameToWide(const char* bytes, std::size_t length);
std::string WideToFileName(const wchar_t* text, std::size_t count);
inline std::wstring FileNameToWide(const std::string& bytes)
{
    return FileNameToWide(bytes.data(), bytes.size());
}
inline std::string WideToFileName(const std::wstring& text)
{
    return WideToFileName(text.data(), text.size());
}

// UTF-16LE bytes, with surrogate pairs above U+FFFF.
std::string WideToUtf16Le(const wchar_t* text, std::size_t count);
// The same into out, which has room for kUtf16LeMaxBytes per character; returns the
// bytes written. For writers that keep one byte buffer.
constexpr std::size_t kUtf16LeMaxBytes = 4;
std::size_t EncodeUtf16Le(const wchar_t* text, std::size_t count, char* out);
// Widens count ASCII bytes into out (room for count characters); false, with out
// partly written, when a byte is not ASCII.
bool WidenAscii(const char* text, std::size_t count, wchar_t* out);
// Pairs are joined; a lone surrogate becomes U+FFFD; an odd last byte is dropped.
std::wstring Utf16LeToWide(const char* bytes, std::size_t length);

// The charset of the environment's locale (LC_ALL / LC_CTYPE / LANG), "?" for
// what it cannot represent (also a surrogate or a value above U+10FFFF). A UTF-8
// charset is encoded here directly; any other one character at a time by the C library.
std::string WideToLocale(const wchar_t* text, std::size_t count);
// The same into out, which has room for LocaleMaxBytes() per character; returns
// the bytes written.
std::size_t LocaleMaxBytes();
std::size_t EncodeLocale(const wchar_t* text, std::size_t count, char* out);
// The C library's path of any charset, one character at a time: what WideToLocale
// gives for a charset other than UTF-8.
std::size_t EncodeLocaleByCharacter(const wchar_t* text, std::size_t count, char* out);
// Bytes that are not a character of the charset become U+FFFD.
std::wstring LocaleToWide(const char* text, std::size_t length);

} // namespace platform

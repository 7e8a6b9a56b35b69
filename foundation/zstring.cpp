/*
 * Widens locale text byte by byte where that is possible and through the platform's locale
 * conversion otherwise. The quick way is open only if a probe found that the charset leaves ASCII
 * unchanged. MbcsToWString tries it first and falls back when it fails, while MbcsToWChar goes
 * straight to the full conversion.
 */
#include "foundation/zstring.h"

#include <cstring>

#include "foundation/exception.h"
#include "platform/textconv.h"

namespace ZT {

bool String::AsciiIsUnchanged()
{
    // Converts the bytes 1 to 127 together and expects the same 127 numbers back. The static is
    // set once, even when threads arrive together, so a locale set later does not renew the
    // answer.
    static const bool unchanged = [] {
        char bytes[127];
        for (int i = 0; i < 127; ++i) {
            bytes[i] = static_cast<char>(i + 1);
        }
        const std::wstring wide = platform::LocaleToWide(bytes, sizeof bytes);
        if (wide.size() != sizeof bytes) {
            return false;
        }
        for (int i = 0; i < 127; ++i) {
            if (wide[static_cast<std::size_t>(i)] != static_cast<wchar_t>(i + 1)) {
                return false;
            }
        }
        return true;
    }();
    return unchanged;
}

std::wstring String::MbcsToWString(const std::string& text)
{
    const std::size_t length = std::strlen(text.c_str());
    std::wstring wide(length, L'\0');
    if (WidenAscii(text.data(), length, &wide[0])) {
        return wide;
    }
    // Starts again from the first byte, as the failed attempt may have filled only part of the
    // buffer.
    return platform::LocaleToWide(text.data(), length);
}

bool String::WidenAscii(const char* text, std::size_t length, wchar_t* out)
{
    return AsciiIsUnchanged() && platform::WidenAscii(text, length, out);
}

// An empty result can mean empty text or a failure; the caller cannot tell which.
std::wstring String::MbcsToWStringNoThrow(const std::string& text)
{
    try {
        return MbcsToWString(text);
    } catch (...) {
        return std::wstring();
    }
}

int String::MbcsToWChar(const char* text, wchar_t* buffer, int bufferCount)
{
    if (!text) {
        throw Error(L"String::MbcsToWChar(const char*, wchar_t*, int)#Invalid Parameters.");
    }
    const std::wstring wide = platform::LocaleToWide(text, std::strlen(text));
    // One more for the terminator: text of 3 wide characters needs 4, so a count of 3 returns 0
    // and leaves the buffer untouched.
    const int needed = static_cast<int>(wide.size()) + 1;
    if (!buffer || bufferCount <= 0) {
        return needed;
    }
    if (bufferCount < needed) {
        return 0;
    }
    std::memcpy(buffer, wide.c_str(), sizeof(wchar_t) * static_cast<std::size_t>(needed));
    return needed;
}

} // namespace ZT

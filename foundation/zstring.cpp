#include "foundation/zstring.h"

#include <cstring>

#include "foundation/exception.h"
#include "platform/textconv.h"

namespace ZT {

std::wstring String::MbcsToWString(const std::string& text)
{
    const std::size_t length = std::strlen(text.c_str());
    return platform::LocaleToWide(text.data(), length);
}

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

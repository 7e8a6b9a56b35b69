#pragma once
// Multibyte text in the process locale's charset, to wide text.
#include <string>

namespace ZT {

class String
{
public:
    // Up to the first NUL; what does not convert becomes U+FFFD.
    static std::wstring MbcsToWString(const std::string& text);
    static std::wstring MbcsToWStringNoThrow(const std::string& text);
    // True when the charset reads every byte below 0x80 as that character, so
    // that ASCII text widens byte by byte. Found once per process.
    static bool AsciiIsUnchanged();
    // The locale's reading of text that is all ASCII, written to out (room for
    // length characters) byte by byte; false, out partly written, when the text
    // is not all ASCII or the charset reads ASCII otherwise.
    static bool WidenAscii(const char* text, std::size_t length, wchar_t* out);
    // Converts into the caller's buffer (null buffer or count 0: measures).
    // Returns the wide characters written or needed, terminator included; 0 when the buffer is too small.
    static int MbcsToWChar(const char* text, wchar_t* buffer, int bufferCount);
};

} // namespace ZT

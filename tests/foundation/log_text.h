#pragma once
// Reading a UTF-16LE log back as text and lines.
#include <string>
#include <vector>

#include "platform/textconv.h"
#include "temp_dir.h"

namespace testing_support {

// Wide text as UTF-8, for failure messages.
inline std::string Narrow(const std::wstring& s)
{
    return platform::WideToUtf8(s.data(), s.size());
}

inline std::wstring DecodedFile(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    return platform::Utf16LeToWide(bytes.data(), bytes.size());
}

// The lines ended by "\r\n", without their ends; a last unended piece is left out.
inline std::vector<std::wstring> LogLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

} // namespace testing_support

#pragma once
// Writes to the standard output and error as UTF-8 bytes on the descriptors,
// so no C++ stream gets a fixed wide orientation.
#include <string>

namespace platform {

void WriteStdOut(const std::wstring& text);
void WriteStdErr(const std::wstring& text);

} // namespace platform

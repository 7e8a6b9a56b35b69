#pragma once
// The path of the running program, as GetModuleFileName(NULL) gives it.
#include <string>

namespace platform {

// False with the last error set when the link cannot be read or the path is longer
// than kMaxPathLength (platform/fullpath.h); the path is never cut short.
bool GetExecutablePath(std::wstring* result);

} // namespace platform

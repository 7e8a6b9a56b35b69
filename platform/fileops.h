#pragma once
// Deleting and moving files, as DeleteFileW and MoveFileW (no replace) do.
#include <string>

namespace platform {

// False with the last error set (2 when missing).
bool DeleteFile(const std::wstring& path);

// Moves without replacing: an existing target fails with 183, a missing source with 2.
bool MoveFileNoReplace(const std::wstring& from, const std::wstring& to);

} // namespace platform

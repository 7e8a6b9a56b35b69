#pragma once
// Full paths made by text alone, the way the callers expect GetFullPathNameW to work.
#include <cstddef>
#include <string>

namespace platform {

// The longest full path the callers accept, in characters.
constexpr std::size_t kMaxPathLength = 260;

// Reads '\' and '/' as separators and writes '/'; collapses repeated separators,
// folds "." and ".." ("/.." stays "/"), keeps a final separator, and resolves a
// relative path against the current folder. Links are not resolved.
// False with the last error set when the current folder cannot be read or the
// result is longer than kMaxPathLength; *result is then untouched.
bool GetFullPath(const std::wstring& path, std::wstring* result);

} // namespace platform

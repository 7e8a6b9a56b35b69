#pragma once
// Reads a whole small file (settings, descriptions, /proc tables) into memory.
#include <string>

namespace platform {

// False, with bytes empty, for a missing or unreadable file and for a folder.
bool ReadFileContent(const std::string& path, std::string* bytes);

} // namespace platform

#pragma once
// Sends the process's standard output or error into a file, appended behind
// what the file holds. The file is opened first; the descriptor is switched
// only when that succeeded, so a failure leaves the stream as it was.
#include <string>

namespace platform {

// path: UTF-8 bytes; a relative path is relative to the current folder.
bool RedirectStdErrToFile(const std::string& path);
bool RedirectStdOutToFile(const std::string& path);

} // namespace platform

#pragma once
// Files that the user or the machine names from outside (the Computer
// description, the registry file, settings files and tables): read only when
// they are regular files of bounded size, so that a device never fills the
// memory and a FIFO never blocks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

constexpr std::size_t kMaxInputFileBytes = 16 * 1024 * 1024;

enum class InputFileResult
{
    Read,
    Missing, // no such file, or it cannot be opened
    Refused, // not a regular file, or larger than the bound; reported
};

// Reads the whole file into bytes (empty unless Read). A refusal is reported
// through the installed reporter with the path and the reason.
InputFileResult ReadInputFile(const std::string& path, std::string* bytes);
// The same test without reading: what ReadInputFile would answer now (Read for
// a file it would read). A refusal is reported as by ReadInputFile.
InputFileResult CheckInputFile(const std::string& path);

// Identifies a file's version without opening it: equal stamps, same content.
struct InputFileStamp
{
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const InputFileStamp& other) const;
    bool operator!=(const InputFileStamp& other) const { return !(*this == other); }
};
InputFileStamp StampInputFile(const std::string& path);

// Where refusals go; without one they go to the standard error stream. The
// reporter runs on the thread that read the file.
void SetInputFileReporter(std::function<void(const std::string& message)> reporter);

} // namespace platform

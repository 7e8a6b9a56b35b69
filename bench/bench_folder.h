#pragma once
// A temporary folder per benchmark program, and the log writer pointed into it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/log.h"

namespace bench_support {

// Made once per process; pattern ends in XXXXXX.
inline std::string BenchFolder(const char* pattern)
{
    static const std::string folder = [pattern] {
        std::string name(pattern);
        const char* made = ::mkdtemp(name.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Points the synchronous writer at <folder>/bench.out, once.
inline void PointLogInto(const std::string& folder)
{
    static const bool done = [&folder] {
        ZT::Log::SetLogName(std::filesystem::path(folder + "/bench").wstring());
        return true;
    }();
    (void)done;
}

} // namespace bench_support

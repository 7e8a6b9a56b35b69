#pragma once
// A temporary folder per benchmark program, and the log writer pointed into it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/log.h"

namespace bench_support {

// Made once per process; pattern ends in XXXXXX. Removed with what it holds when the
// process ends, so repeated runs leave no logs of hundreds of megabytes behind.
inline std::string BenchFolder(const char* pattern)
{
    struct Folder
    {
        std::string path;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder = [pattern] {
        std::string name(pattern);
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return Folder{name};
    }();
    return folder.path;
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

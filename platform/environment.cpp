#include "platform/environment.h"

#include <mutex>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

std::mutex& SourceLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const EnvironmentSource>& InstalledSource()
{
    static std::shared_ptr<const EnvironmentSource> source;
    return source;
}

} // namespace

std::vector<std::string> ProcessEnvironmentSource::Entries() const
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::shared_ptr<const EnvironmentSource> CurrentEnvironment()
{
    std::lock_guard<std::mutex> guard(SourceLock());
    std::shared_ptr<const EnvironmentSource>& source = InstalledSource();
    if (!source) {
        source = std::make_shared<ProcessEnvironmentSource>();
    }
    return source;
}

void SetEnvironmentSource(std::shared_ptr<const EnvironmentSource> source)
{
    std::lock_guard<std::mutex> guard(SourceLock());
    InstalledSource() = std::move(source);
}

} // namespace platform

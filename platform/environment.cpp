/*
 * Gives callers the current environment source through one process-wide slot, which tests can
 * refill; the process source walks environ afresh on each call.
 */
#include "platform/environment.h"

#include "platform/serviceslot.h"
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

ServiceSlot<const EnvironmentSource, ProcessEnvironmentSource>& Slot()
{
    static ServiceSlot<const EnvironmentSource, ProcessEnvironmentSource> slot;
    return slot;
}

} // namespace

std::vector<std::string> ProcessEnvironmentSource::Entries() const
{
    std::vector<std::string> entries;
    // The list ends at a null pointer, and environ itself can be null, as after clearenv.
    for (char** entry = environ; entry && *entry; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::shared_ptr<const EnvironmentSource> CurrentEnvironment()
{
    return Slot().Get();
}

void SetEnvironmentSource(std::shared_ptr<const EnvironmentSource> source)
{
    Slot().Set(std::move(source));
}

} // namespace platform

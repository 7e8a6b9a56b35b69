#pragma once
// The process environment as "NAME=value" entries in the order the process holds
// them. Tests install their own source.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class EnvironmentSource
{
public:
    virtual ~EnvironmentSource() = default;
    virtual std::vector<std::string> Entries() const = 0;
};

// The environment of this process (environ).
class ProcessEnvironmentSource : public EnvironmentSource
{
public:
    std::vector<std::string> Entries() const override;
};

std::shared_ptr<const EnvironmentSource> CurrentEnvironment();
// Installs a replacement; null goes back to the process environment.
void SetEnvironmentSource(std::shared_ptr<const EnvironmentSource> source);

} // namespace platform

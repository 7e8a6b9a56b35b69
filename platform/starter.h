#pragma once
// Starting other programs: always a program path and a list of arguments,
// handed to exec directly, never through a shell or one command string.
// Tests install their own starter to see what would be started.
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Starter
{
public:
    virtual ~Starter() = default;
    // Starts the program detached (it is not our child and outlives us).
    // False when it could not be started (no such program, exec refused).
    virtual bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // Runs the program to its end with stdin and stderr on /dev/null and returns what
    // it wrote to stdout. False when it could not be started; *exitCode is -1 when
    // it did not exit normally.
    virtual bool Run(const std::string& program, const std::vector<std::string>& arguments,
                     std::string* output, int* exitCode) = 0;
};

// The real starter: fork and exec. A program name without '/' is looked up in PATH.
class ProcessStarter : public Starter
{
public:
    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
             int* exitCode) override;
};

// The installed starter (the process starter unless a test installed another).
std::shared_ptr<Starter> CurrentStarter();
// Installs a replacement; null goes back to the process starter.
void SetStarter(std::shared_ptr<Starter> starter);

} // namespace platform

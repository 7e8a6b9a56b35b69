/*
 * Lets tests exercise code that uses the platform services with answers chosen by the test. The
 * fakes implement the platform interfaces over public fields, which a test fills in beforehand and
 * reads afterwards. The Scoped classes hand a fake to the platform setters on construction and
 * pass null on destruction. They don't remember an earlier fake, so scopes of one kind must not be
 * nested: the end of the inner one also removes the outer one's fake.
 */
#pragma once
// Replacements for the machine-reading and program-starting services.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/starter.h"
#include "platform/sysinfo.h"

namespace base_ui_test {

// Records every request and starts nothing.
class FakeStarter : public platform::Starter
{
public:
    struct Call
    {
        bool detached;
        std::string program;
        std::vector<std::string> arguments;
    };

    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override
    {
        calls.push_back({true, program, arguments});
        return startResult;
    }
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
             int* exitCode) override
    {
        // Recorded before the lookup, so a run that fails for lack of an answer still shows up in
        // calls.
        calls.push_back({false, program, arguments});
        const auto found = runAnswers.find(program);
        if (found == runAnswers.end()) {
            return false;
        }
        // Either output pointer may be null; when the run fails, neither target is written.
        if (output) {
            *output = found->second.first;
        }
        if (exitCode) {
            *exitCode = found->second.second;
        }
        return true;
    }

    std::vector<Call> calls;
    bool startResult = true;
    // program -> (stdout, exit code); a program without an answer cannot be started.
    std::map<std::string, std::pair<std::string, int>> runAnswers;
};

class FakeSystemSource : public platform::SystemSource
{
public:
    std::string Machine() const override { return machine; }
    bool SessionIdFile(std::string* text) const override
    {
        if (!sessionReadable) {
            return false;
        }
        *text = sessionText;
        return true;
    }
    bool EffectiveUserIsRoot() const override { return root; }

    std::string machine = "x86_64";
    bool sessionReadable = true;
    std::string sessionText = "1\n";
    bool root = false;
};

class FakeEnvironment : public platform::EnvironmentSource
{
public:
    explicit FakeEnvironment(std::vector<std::string> list) : entries(std::move(list)) {}
    std::vector<std::string> Entries() const override { return entries; }
    std::vector<std::string> entries;
};

// Installs a fake for the scope of a test and puts the real service back after it.
class ScopedStarter
{
public:
    ScopedStarter() : fake(std::make_shared<FakeStarter>()) { platform::SetStarter(fake); }
    ~ScopedStarter() { platform::SetStarter(nullptr); }
    // Shared with the platform, so a test can add answers and read calls while the fake is
    // installed.
    std::shared_ptr<FakeStarter> fake;
};

class ScopedSystemSource
{
public:
    explicit ScopedSystemSource(std::shared_ptr<FakeSystemSource> source)
    {
        // The caller can keep its own pointer and change the fields while the scope is active.
        platform::SetSystemSource(source);
    }
    ~ScopedSystemSource() { platform::SetSystemSource(nullptr); }
};

class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::vector<std::string> entries)
    {
        platform::SetEnvironmentSource(std::make_shared<FakeEnvironment>(std::move(entries)));
    }
    ~ScopedEnvironment() { platform::SetEnvironmentSource(nullptr); }
};

} // namespace base_ui_test

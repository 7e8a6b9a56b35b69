#pragma once
// Facts about the machine and the session, with the Windows values callers test.
// What is read from the machine goes through SystemSource, which tests replace.
#include <memory>
#include <string>

namespace platform {

// Processor architectures, with the Windows numbers.
constexpr int kArchitectureUnknown = 0;
constexpr int kArchitectureIa64 = 6;
constexpr int kArchitectureAmd64 = 9;
constexpr int kArchitectureArm64 = 12;

class SystemSource
{
public:
    virtual ~SystemSource() = default;
    // The machine field of uname ("x86_64"); empty when uname fails.
    virtual std::string Machine() const = 0;
    // The text of /proc/self/sessionid; false when it cannot be read.
    virtual bool SessionIdFile(std::string* text) const = 0;
    virtual bool EffectiveUserIsRoot() const = 0;
};

// The running machine.
class MachineSystemSource : public SystemSource
{
public:
    std::string Machine() const override;
    bool SessionIdFile(std::string* text) const override;
    bool EffectiveUserIsRoot() const override;
};

std::shared_ptr<const SystemSource> CurrentSystemSource();
// Installs a replacement; null goes back to the running machine.
void SetSystemSource(std::shared_ptr<const SystemSource> source);

// x86_64 -> 9, ia64 -> 6, aarch64 -> 12, anything else 0.
int NativeArchitecture();
// The audit session id in decimal; "0" when it is unset (4294967295) or unreadable.
std::string SessionIdText();
bool EffectiveUserIsRoot();

// The 32-bit file-system redirection does not exist here: both succeed and change nothing.
bool DisableFsRedirection(void** oldValue);
bool RevertFsRedirection(void* oldValue);

} // namespace platform

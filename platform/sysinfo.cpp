/*
 * Answers questions about the machine and the session from a replaceable source. The free
 * functions fetch the current source on each call and turn its raw text into the values callers
 * test, so a replacement takes effect at once and nothing is cached here. The machine source only
 * reads; checking and falling back to defaults is left to the free functions.
 */
#include "platform/sysinfo.h"

#include "platform/serviceslot.h"
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {

namespace {

ServiceSlot<const SystemSource, MachineSystemSource>& Slot()
{
    static ServiceSlot<const SystemSource, MachineSystemSource> slot;
    return slot;
}

} // namespace

std::string MachineSystemSource::Machine() const
{
    struct utsname names;
    if (::uname(&names) != 0) {
        return std::string();
    }
    return names.machine;
}

bool MachineSystemSource::SessionIdFile(std::string* text) const
{
    const int fd = ::open("/proc/self/sessionid", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string content;
    char buffer[64];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
        }
        if (n <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        // Bounds the read: with full 64-byte reads it stops after the fifth, at 320 bytes.
        // SessionIdText turns such a long text down anyway.
        if (content.size() > 256) {
            break;
        }
    }
    ::close(fd);
    // Written only after a clean read; on an error the caller's string keeps what it held.
    if (ok && text) {
        *text = content;
    }
    return ok;
}

bool MachineSystemSource::EffectiveUserIsRoot() const
{
    return ::geteuid() == 0;
}

std::shared_ptr<const SystemSource> CurrentSystemSource()
{
    return Slot().Get();
}

void SetSystemSource(std::shared_ptr<const SystemSource> source)
{
    Slot().Set(std::move(source));
}

int NativeArchitecture()
{
    const std::string machine = CurrentSystemSource()->Machine();
    if (machine == "x86_64") {
        return kArchitectureAmd64;
    }
    if (machine == "ia64") {
        return kArchitectureIa64;
    }
    if (machine == "aarch64") {
        return kArchitectureArm64;
    }
    return kArchitectureUnknown;
}

std::string SessionIdText()
{
    std::string text;
    if (!CurrentSystemSource()->SessionIdFile(&text)) {
        return "0";
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // At most ten digits, so the largest possible value, 9999999999, cannot overflow strtoull.
    // Signs and inner spaces are refused here as well.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return "0";
    }
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    // Catches the unset id 4294967295 and the ten-digit numbers above it, which do not fit 32
    // bits.
    if (value >= 4294967295ULL) {
        return "0";
    }
    // Printing the number again drops leading zeros: "0042" becomes "42".
    return std::to_string(value);
}

bool EffectiveUserIsRoot()
{
    return CurrentSystemSource()->EffectiveUserIsRoot();
}

bool DisableFsRedirection(void** oldValue)
{
    // Cleared so that the caller has a defined value to hand back to RevertFsRedirection.
    if (oldValue) {
        *oldValue = nullptr;
    }
    return true;
}

bool RevertFsRedirection(void* /*oldValue*/)
{
    return true;
}

} // namespace platform

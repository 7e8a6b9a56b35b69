/*
 * Answers Windows-style privilege calls for the shutdown privilege alone and hands the reboot
 * itself to systemctl. A caller opens a token, enables the privilege through it and then requests
 * the reboot. Enabling only asks whether a reboot would be allowed and stores nothing, so
 * RequestReboot does not depend on an earlier call.
 */
#include "platform/privilege.h"

#include <vector>

#include "platform/lasterror.h"
#include "platform/starter.h"
#include "platform/sysinfo.h"

namespace platform {

namespace {

const wchar_t* const kShutdownPrivilege = L"SeShutdownPrivilege";

// Any non-null value; the token only proves that it was opened.
int s_tokenMark = 0;

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Any failure to get an answer counts as no, and the call's own time limit keeps a silent service
// from holding the caller up for long.
bool LogindCanReboot()
{
    const std::vector<std::string> arguments = {"--system",
                                                "--timeout=5",
                                                "call",
                                                "org.freedesktop.login1",
                                                "/org/freedesktop/login1",
                                                "org.freedesktop.login1.Manager",
                                                "CanReboot"};
    std::string output;
    int exitCode = -1;
    if (!CurrentStarter()->Run("busctl", arguments, &output, &exitCode)) {
        return false;
    }
    // busctl prints the type letter before the quoted value and ends the line with a newline,
    // hence the trimming. Other answers, such as "challenge", count as no.
    return exitCode == 0 && Trimmed(output) == "s \"yes\"";
}

} // namespace

bool OpenProcessToken(TokenHandle* token)
{
    if (!token) {
        SetLastError(87);
        return false;
    }
    *token = &s_tokenMark;
    return true;
}

void CloseToken(TokenHandle /*token*/) {}

bool LookupPrivilege(const std::wstring& name)
{
    if (name == kShutdownPrivilege) {
        return true;
    }
    SetLastError(1313); // ERROR_NO_SUCH_PRIVILEGE
    return false;
}

bool EnablePrivilege(TokenHandle token, const std::wstring& name)
{
    if (!token) {
        SetLastError(6); // ERROR_INVALID_HANDLE
        return false;
    }
    if (!LookupPrivilege(name)) {
        return false;
    }
    // Root is tested first, so no process is started for it. Success also resets the last error,
    // which otherwise could still hold an older failure.
    if (EffectiveUserIsRoot() || LogindCanReboot()) {
        SetLastError(kErrorSuccess);
        return true;
    }
    SetLastError(1300); // ERROR_NOT_ALL_ASSIGNED
    return false;
}

bool RequestReboot()
{
    // Starts as a failure, so only a reported exit code of zero counts as success.
    int exitCode = -1;
    std::string output;
    if (!CurrentStarter()->Run("systemctl", {"reboot"}, &output, &exitCode)) {
        return false;
    }
    return exitCode == 0;
}

} // namespace platform

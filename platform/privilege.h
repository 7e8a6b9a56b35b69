#pragma once
// Process token and privileges, and the restart request.
// The token is an opaque value that always opens. The only privilege known here
// is "SeShutdownPrivilege": it is held when the effective user is root or when
// logind answers "yes" to CanReboot. Queries and the restart run through the
// installed starter (platform/starter.h), so tests see them and nothing restarts.
#include <string>

namespace platform {

typedef void* TokenHandle;

// The current process's token; always succeeds with a non-null value.
bool OpenProcessToken(TokenHandle* token);
void CloseToken(TokenHandle token);

// True when the name is a privilege this system knows.
bool LookupPrivilege(const std::wstring& name);

// True when the privilege is held. A null token or an unknown name gives false.
bool EnablePrivilege(TokenHandle token, const std::wstring& name);

// Asks systemd to restart the machine ("systemctl reboot"); true when the request
// was accepted (exit code 0). Never forced, never reboot(2).
bool RequestReboot();

} // namespace platform

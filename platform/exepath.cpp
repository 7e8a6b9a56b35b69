/*
 * Resolves the /proc/self/exe link into a wide path, enlarging the buffer until the target surely
 * fits; *result is written only on success.
 */
#include "platform/exepath.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "platform/fullpath.h"
#include "platform/lasterror.h"
#include "platform/textconv.h"

namespace platform {

bool GetExecutablePath(std::wstring* result)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            SetLastErrorFromErrno();
            return false;
        }
        // readlink does not report truncation, so a full buffer proves nothing: 1023 bytes in the
        // first buffer are complete, 1024 lead to another read with 2048.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::wstring path = FileNameToWide(buffer.data(), static_cast<std::size_t>(n));
            // The limit counts wide characters after conversion, not the link's bytes.
            if (path.size() > kMaxPathLength) {
                SetLastError(ErrorFromErrno(ENAMETOOLONG));
                return false;
            }
            *result = path;
            return true;
        }
        // The link may have been cut at the buffer's end: read it again, larger.
        if (buffer.size() > (1u << 20)) {
            SetLastError(ErrorFromErrno(ENAMETOOLONG));
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform

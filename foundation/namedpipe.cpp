/*
 * Drives one pipe end through platform calls on a descriptor and reports their failures as
 * exceptions. An end made from a name owns no descriptor until Connect or Open succeeds, while one
 * made from a descriptor owns it at once. A listening end holds the same descriptor in m_listener
 * and m_hPipe, and m_listener.fd decides how Close releases it, whether Accept may run and whether
 * Interrupt acts. Accept hands each client to a new object, so the listening end itself never
 * carries a client's bytes.
 */
#include "foundation/namedpipe.h"

#include "foundation/exception.h"
#include "platform/lasterror.h"

namespace ZT {
namespace LOCALSOCKET {

namespace {

const wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
// Length of kPipePrefix without its terminator: two backslashes, a dot, a backslash, four letters
// and a backslash make 9.
constexpr std::size_t kPipePrefixLength = 9;
// Read returns a 32-bit count, so a single request is capped at the largest value that fits.
constexpr std::size_t kMaxTransfer = 0xFFFFFFFFu;

// Reads the last error when called, so nothing that might change it may run between the failed
// call and this one.
[[noreturn]] void ThrowLastError(const wchar_t* message)
{
    throw SystemException(message, platform::GetLastError());
}

} // namespace

NamedPipe::NamedPipe(const wchar_t* name) : m_hPipe(-1), m_nReadLimitMs(-1), m_bReceived(false)
{
    if (!name) {
        throw Error(L"LOCALSOCKET::NamedPipe::NamedPipe(const wchar_t*)#Invalid Parameters.");
    }
    m_strName = name;
    // The name is stored with the prefix either way: "log" becomes "\\.\pipe\log", and ShortName
    // later cuts the same nine characters off. A name shorter than the prefix simply compares
    // unequal.
    if (m_strName.compare(0, kPipePrefixLength, kPipePrefix) != 0) {
        m_strName.insert(0, kPipePrefix);
    }
}

NamedPipe::NamedPipe(int handle) : m_hPipe(-1), m_nReadLimitMs(-1), m_bReceived(false)
{
    if (handle < 0) {
        throw Error(L"LOCALSOCKET::NamedPipe::NamedPipe(HANDLE)#Invalid Parameters.");
    }
    m_hPipe = handle;
}

NamedPipe::~NamedPipe()
{
    Close();
}

// Unlistens or closes, but not both: on a listening end m_hPipe is a second copy of the listener's
// descriptor, and releasing it twice could hit a descriptor opened since.
void NamedPipe::Close()
{
    if (m_listener.fd >= 0) {
        platform::PipeUnlisten(&m_listener);
    } else {
        platform::PipeClose(m_hPipe);
    }
    m_hPipe = -1;
}

// Empty for an end made from a descriptor, which has no name.
ZString NamedPipe::ShortName() const
{
    return m_strName.size() >= kPipePrefixLength ? m_strName.substr(kPipePrefixLength) : ZString();
}

int NamedPipe::Connect(unsigned int milliseconds)
{
    const int fd = platform::PipeConnect(ShortName(), milliseconds);
    if (fd < 0) {
        const int error = platform::GetLastError();
        if (error == platform::kErrorTimeout) {
            return -1;
        }
        if (error == platform::kErrorNotFound) {
            throw SystemException(L"LOCALSOCKET::NamedPipe::Connect()#WaitNamedPipe fails.", error);
        }
        throw SystemException(L"LOCALSOCKET::NamedPipe::Connect()#CreateFile fails.", error);
    }
    // Runs only once the new descriptor exists, so a failed or timed-out attempt leaves the former
    // connection in place.
    Close();
    m_hPipe = fd;
    return 0;
}

void NamedPipe::Open()
{
    // The socket keeps listening after every accept, so an end that listens
    // already has nothing to renew.
    if (m_listener.fd >= 0) {
        return;
    }
    platform::PipeListener listener;
    platform::PipeListenStep step;
    if (!platform::PipeListen(ShortName(), &listener, &step)) {
        ThrowLastError(step == platform::PipeListenStep::Folder
                           ? L"LOCALSOCKET::NamedPipe::Open()#SetSecurityDescriptorDacl fails."
                           : L"LOCALSOCKET::NamedPipe::Open()#CreateNamedPipe fails.");
    }
    // The former connection is given up only after listening has succeeded. Close must come before
    // the assignments, or it would release the new listener.
    Close();
    m_listener = listener;
    m_hPipe = listener.fd;
}

NamedPipe* NamedPipe::WaitForConnection(const unsigned int milliseconds)
{
    // 0xFFFFFFFF stands for no limit and becomes -1. The wider type keeps other values positive or
    // zero: 0xFFFFFFFE stays 4294967294.
    const long long wait = milliseconds == 0xFFFFFFFFu ? -1 : static_cast<long long>(milliseconds);
    return Accept(wait,
                  L"LOCALSOCKET::NamedPipe::WaitForConnection(const unsigned int)#ConnectNamedPipe fails.");
}

NamedPipe* NamedPipe::WaitForConnection()
{
    return Accept(-1, L"LOCALSOCKET::NamedPipe::WaitForConnection()#ConnectNamedPipe fails.");
}

NamedPipe* NamedPipe::Accept(long long milliseconds, const wchar_t* connectFailure)
{
    if (m_listener.fd < 0) {
        throw SystemException(connectFailure, platform::kPipeErrorInvalidHandle);
    }
    const int fd = platform::PipeAccept(m_listener.fd, milliseconds);
    if (fd < 0) {
        // Only a wait with a limit reports a time-out as null; without one the same code is thrown
        // like other errors.
        if (milliseconds >= 0 && platform::GetLastError() == platform::kErrorTimeout) {
            return nullptr;
        }
        ThrowLastError(connectFailure);
    }
    try {
        return new NamedPipe(fd);
    } catch (...) {
        // No object owns the descriptor when its creation fails, so it has to be closed here or it
        // would leak.
        platform::PipeClose(fd);
        throw;
    }
}

std::uint32_t NamedPipe::Read(void* buffer, std::size_t size)
{
    if (!buffer) {
        throw Error(L"LOCALSOCKET::NamedPipe::Read(void*, std::size_t)#Invalid Parameters.");
    }
    const wchar_t* failure = L"LOCALSOCKET::NamedPipe::Read(void*, std::size_t)#ReadFile fails.";
    // Loaded once, so the test and the wait use the same limit even if another thread changes it
    // in between.
    const long long limit = m_nReadLimitMs.load();
    const std::size_t request = size > kMaxTransfer ? kMaxTransfer : size;
    const long long count = limit >= 0 ? platform::PipeReadWithin(m_hPipe, buffer, request, limit)
                                       : platform::PipeRead(m_hPipe, buffer, request);
    if (count < 0) {
        ThrowLastError(failure);
    }
    // A read of 0 bytes does not count as received. Once set, the flag is not cleared again.
    if (count > 0) {
        m_bReceived.store(true);
    }
    return static_cast<std::uint32_t>(count);
}

void NamedPipe::Write(const void* buffer, std::size_t size)
{
    if (!buffer) {
        throw Error(L"LOCALSOCKET::NamedPipe::Write(const void*, std::size_t)#Invalid Parameters.");
    }
    if (!platform::PipeWrite(m_hPipe, buffer, size, kTransferLimitMs)) {
        ThrowLastError(L"LOCALSOCKET::NamedPipe::Write(const void*, std::size_t)#WriteFile fails.");
    }
}

void NamedPipe::Flush()
{
    if (!platform::PipeDrain(m_hPipe, kTransferLimitMs)) {
        ThrowLastError(L"LOCALSOCKET::NamedPipe::Flush()#FlushFileBuffers fails.");
    }
}

bool NamedPipe::IsAlive()
{
    return platform::PipePeerAlive(m_hPipe);
}

void NamedPipe::SetReadLimit(long long milliseconds)
{
    m_nReadLimitMs.store(milliseconds);
}

bool NamedPipe::HasReceived() const
{
    return m_bReceived.load();
}

// m_hPipe keeps its value, so the descriptor still has to be released by Close. A listening end is
// left alone.
void NamedPipe::Interrupt()
{
    if (m_listener.fd < 0) {
        platform::PipeShutdown(m_hPipe);
    }
}

} // namespace LOCALSOCKET
} // namespace ZT

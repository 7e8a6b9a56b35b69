// Named pipes on the socket stand-in: names, connect and accept, transfers,
// flush, peers that go away, the folder rules, and two processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <stdio.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/namedpipe.h"
#include "pipe_dir.h"
#include "platform/localpipe.h"
#include "support/child_process.h"
#include "support/thrown.h"

using testing_support::PipeDir;
using testing_support::ScopedEnv;
using testing_support::WaitFor;
using ZT::LOCALSOCKET::NamedPipe;

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot disturb the limits.
// Fractions of a millisecond are cut off.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What a failed pipe call reports: the text and the system number. Comparing them as one value
// lets a single EXPECT_EQ show both when either is wrong.
struct Failure
{
    std::wstring message;
    int number = 0;
    bool operator==(const Failure& other) const { return message == other.message && number == other.number; }
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Failure. The copy
// narrows character by character, which suits the plain ASCII messages used here.
void PrintTo(const Failure& f, std::ostream* os)
{
    *os << std::string(f.message.begin(), f.message.end()) << " / " << f.number;
}

// Runs the operation and hands back the SystemException it threw as a Failure, so that tests can
// compare it with a literal.
template <typename F> Failure SystemFailure(F&& operation)
{
    const testing_support::ThrownError e =
        testing_support::ErrorOf<ZT::SystemException>(std::forward<F>(operation));
    return {e.message, e.number};
}

// For argument errors, which the tests know by their message alone.
template <typename F> std::wstring ErrorText(F&& operation)
{
    return testing_support::ErrorOf<ZT::Error>(std::forward<F>(operation)).message;
}

// Each message is the method's signature, a #, and the name of the call that failed. They are
// compared whole, so a changed parameter type in a signature text breaks the tests. The last one
// is what a server gets from a refused folder. A client gets the CreateFile text for the same
// folder.
const wchar_t kReadFails[] = L"LOCALSOCKET::NamedPipe::Read(void*, std::size_t)#ReadFile fails.";
const wchar_t kWriteFails[] = L"LOCALSOCKET::NamedPipe::Write(const void*, std::size_t)#WriteFile fails.";
const wchar_t kFlushFails[] = L"LOCALSOCKET::NamedPipe::Flush()#FlushFileBuffers fails.";
const wchar_t kWaitFails[] = L"LOCALSOCKET::NamedPipe::Connect()#WaitNamedPipe fails.";
const wchar_t kCreateFileFails[] = L"LOCALSOCKET::NamedPipe::Connect()#CreateFile fails.";
const wchar_t kCreatePipeFails[] = L"LOCALSOCKET::NamedPipe::Open()#CreateNamedPipe fails.";
const wchar_t kFolderFails[] = L"LOCALSOCKET::NamedPipe::Open()#SetSecurityDescriptorDacl fails.";

// A listening end, a client and the server end that accepted it.
struct Connection
{
    // All three are pointers so that a test can drop one end early with reset(). Members are
    // destroyed from the last to the first: the server end, the client, then the listener.
    std::unique_ptr<NamedPipe> listener;
    std::unique_ptr<NamedPipe> client;
    std::unique_ptr<NamedPipe> server;
};

// Sets up a connected pair on one thread. If connecting or accepting fails by running out of time,
// server stays null, so callers assert on it before they use the ends.
Connection Connect(const wchar_t* name)
{
    Connection c;
    c.listener.reset(new NamedPipe(name));
    c.listener->Open();
    c.client.reset(new NamedPipe(name));
    // Connect succeeds before anyone accepts, because the client simply waits in the listener's
    // queue. That is what lets one thread play both sides.
    if (c.client->Connect(5000) == 0) {
        // WaitForConnection returns an object the caller owns, or null when the time runs out.
        c.server.reset(c.listener->WaitForConnection(5000));
    }
    return c;
}

void WriteAll(NamedPipe& pipe, const std::string& bytes)
{
    // There is no loop here: the tests count on Write to send the whole buffer or throw.
    pipe.Write(bytes.data(), bytes.size());
}

std::string ReadExactly(NamedPipe& pipe, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    // One Read may deliver fewer bytes than asked for, so it goes on until size is reached. If the
    // peer leaves early, Read throws, and that ends the loop.
    while (done < size) {
        done += pipe.Read(&bytes[done], size - done);
    }
    return bytes;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    // The mask keeps the permission bits and drops the file type. A path that cannot be examined
    // gives 0, which matches none of the expected modes.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Waits for a child and tells whether it exited with code 0.
bool ChildSucceeded(pid_t pid)
{
    int status = 0;
    // A child killed by a signal has no exit code and counts as failed, as does one that left with
    // another code.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Connects, retrying while the other process has not opened the name yet.
bool ConnectWhenReady(NamedPipe& pipe)
{
    // A missing name makes Connect throw at once whatever its time limit, so waiting for the other
    // process has to happen out here. Running out of time counts as not ready too.
    return WaitFor([&] {
        try {
            return pipe.Connect(1000) == 0;
        } catch (ZT::SystemException&) {
            return false;
        }
    });
}

} // namespace

TEST(NamedPipeName, SocketFileNames)
{
    // Letters are lowered, including Ä, and other characters become % with their UTF-8 bytes in
    // hex. Slashes are encoded, so a name cannot lead into another folder. "." and ".." are
    // encoded only when they are the whole name, and % itself becomes %25, which keeps a plain
    // name from looking like an encoded one.
    const struct
    {
        std::wstring name;
        std::string file;
    } cases[] = {
        {L"Srv", "srv"},     {L"pipe1", "pipe1"}, {L".x", ".x"}, {L"A b/..\\C", "a%20b%2F..%5Cc"},
        {L"..", "%2E%2E"},   {L".", "%2E"},       {L"", "%00"},  {L"\u00C4rger", "%C3%A4rger"},
        {L"100%", "100%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.file, platform::PipeFileName(c.name));
    }
}

TEST(NamedPipeName, LongNamesBecomeAFixedHash)
{
    // The result is always "%h" and 16 more characters. Case is folded before hashing, so x and X
    // agree while y differs.
    const std::string longName = platform::PipeFileName(std::wstring(200, L'x'));
    EXPECT_EQ(18u, longName.size());
    EXPECT_EQ("%h", longName.substr(0, 2));
    EXPECT_EQ(longName, platform::PipeFileName(std::wstring(200, L'X')));
    EXPECT_NE(longName, platform::PipeFileName(std::wstring(200, L'y')));
    // Exactly 100 bytes stay as they are.
    EXPECT_EQ(std::string(100, 'a'), platform::PipeFileName(std::wstring(100, L'a')));
}

TEST(NamedPipeName, PrefixIsAddedOnceAndNamesIgnoreCase)
{
    PipeDir dir;
    const struct
    {
        const wchar_t* serverName;
        const wchar_t* clientName;
        const char* file;
    } cases[] = {
        {L"Srv", L"\\\\.\\pipe\\SRV", "srv"},
        {L"\\\\.\\pipe\\Srv", L"srv", "srv"},
        {L"pipe1", L"\\\\.\\pipe\\pipe1", "pipe1"},
        {L".x", L".X", ".x"},
    };
    for (const auto& c : cases) {
        {
            // The inner block ends the server's life before the folder is checked again: by then
            // both the socket and its lock must be gone. A pipe name cannot clash with a lock
            // file, since a % in a name is written as %25.
            NamedPipe server(c.serverName);
            server.Open();
            // The socket, and beside it the lock its server holds while it serves.
            EXPECT_EQ((std::vector<std::string>{c.file, std::string(c.file) + "%lock"}), dir.Entries());
            NamedPipe client(c.clientName);
            EXPECT_EQ(0, client.Connect(1000));
            std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(1000));
            EXPECT_NE(nullptr, accepted);
        }
        // The server's socket file goes with it.
        EXPECT_TRUE(dir.Entries().empty());
    }
}

TEST(NamedPipe, BadArgumentsThrowTheirErrors)
{
    PipeDir dir;
    // The cast picks the constructor that takes a name; a bare nullptr would not say which is
    // meant. The -1 below goes to the one that takes a handle.
    EXPECT_EQ(L"LOCALSOCKET::NamedPipe::NamedPipe(const wchar_t*)#Invalid Parameters.",
              ErrorText([] { NamedPipe pipe(static_cast<const wchar_t*>(nullptr)); }));
    EXPECT_EQ(L"LOCALSOCKET::NamedPipe::NamedPipe(HANDLE)#Invalid Parameters.",
              ErrorText([] { NamedPipe pipe(-1); }));

    // A live connection is needed here, so that the null buffer is the only thing wrong with the
    // two calls.
    Connection c = Connect(L"args");
    ASSERT_NE(nullptr, c.server);
    EXPECT_EQ(L"LOCALSOCKET::NamedPipe::Read(void*, std::size_t)#Invalid Parameters.",
              ErrorText([&] { c.server->Read(nullptr, 4); }));
    EXPECT_EQ(L"LOCALSOCKET::NamedPipe::Write(const void*, std::size_t)#Invalid Parameters.",
              ErrorText([&] { c.client->Write(nullptr, 4); }));
}

TEST(NamedPipe, ConnectToAMissingNameFailsAtOnceWithTwo)
{
    PipeDir dir;
    // The longer limit must not mean waiting for the name to appear. The bound of 2500 ms lies
    // well below 5000, so a client that waited would fail, while a slow machine has room to spare.
    for (const unsigned int timeout : {0u, 5000u}) {
        NamedPipe client(L"nobody");
        const Clock::time_point start = Clock::now();
        EXPECT_EQ((Failure{kWaitFails, 2}), SystemFailure([&] { client.Connect(timeout); }));
        EXPECT_LT(MillisecondsSince(start), 2500);
    }
}

TEST(NamedPipe, StaleSocketOfADeadServer)
{
    PipeDir dir;
    // A server that dies without closing leaves its socket file behind.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            // Never deleted, and the child leaves through _exit, so no destructor gets to remove
            // the socket and the lock file.
            NamedPipe* server = new NamedPipe(L"stale");
            server->Open();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ASSERT_TRUE(ChildSucceeded(pid));
    ASSERT_EQ((std::vector<std::string>{"stale", "stale%lock"}), dir.Entries());

    NamedPipe client(L"stale");
    // A socket file with no server behind it is reported just like a missing name.
    EXPECT_EQ((Failure{kWaitFails, 2}), SystemFailure([&] { client.Connect(3000); }));

    NamedPipe server(L"stale");
    // Open takes over the name in spite of the leftover files. The client object that failed above
    // is then used again and connects.
    EXPECT_NO_THROW(server.Open());
    EXPECT_EQ(0, client.Connect(1000));
    std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(1000));
    EXPECT_NE(nullptr, accepted);
}

TEST(NamedPipe, ALiveServerKeepsItsName)
{
    PipeDir dir;
    NamedPipe first(L"live");
    first.Open();
    // Names ignore case, so this asks for the name that is already served. The refused Open must
    // leave the first server's socket in place.
    NamedPipe second(L"LIVE");
    EXPECT_EQ((Failure{kCreatePipeFails, 231}), SystemFailure([&] { second.Open(); }));
    // The first one still serves.
    NamedPipe client(L"live");
    EXPECT_EQ(0, client.Connect(1000));
}

TEST(NamedPipe, ConnectTimesOutWhileTheQueueStaysFull)
{
    PipeDir dir;
    NamedPipe server(L"busy");
    server.Open();
    std::vector<std::unique_ptr<NamedPipe>> waiting;
    // Nobody accepts, so clients pile up until one runs out of its 50 ms. The cap of 300 only
    // stops the loop if the queue never fills.
    for (int i = 0; i < 300; ++i) {
        std::unique_ptr<NamedPipe> client(new NamedPipe(L"busy"));
        if (client->Connect(50) != 0) {
            break;
        }
        waiting.push_back(std::move(client));
    }
    // At least, not exactly: the system may admit more clients than the queue length that was
    // asked for.
    EXPECT_GE(waiting.size(), static_cast<std::size_t>(platform::kPipeListenQueue));
    EXPECT_LT(waiting.size(), 300u);

    NamedPipe late(L"busy");
    const Clock::time_point start = Clock::now();
    // A full queue is a timeout and gives -1, whereas a missing name throws. The late client must
    // also have used its whole 200 ms.
    EXPECT_EQ(-1, late.Connect(200));
    EXPECT_GE(MillisecondsSince(start), 200);

    // Once the server takes a client, a place is free again.
    std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(1000));
    // Taking one waiting client frees its place, and the same late object can then connect.
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ(0, late.Connect(1000));
}

TEST(NamedPipe, WaitWithoutClientReturnsNullThenAcceptsALaterOne)
{
    PipeDir dir;
    NamedPipe server(L"later");
    server.Open();
    const Clock::time_point start = Clock::now();
    // Running out of time gives null, not an exception, and the listener can go on waiting
    // afterwards.
    EXPECT_EQ(nullptr, server.WaitForConnection(100));
    EXPECT_GE(MillisecondsSince(start), 100);

    // The delay lets the wait below begin first, so the client arrives in the middle of it.
    std::thread client([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        NamedPipe pipe(L"later");
        if (pipe.Connect(1000) == 0) {
            WriteAll(pipe, "hi");
            // Flush holds the thread until the server has read both bytes, and only then is the
            // client's end closed.
            pipe.Flush();
        }
    });
    std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(5000));
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ("hi", ReadExactly(*accepted, 2));
    client.join();
}

TEST(NamedPipe, WaitWithoutLimitAcceptsAClient)
{
    PipeDir dir;
    NamedPipe server(L"forever");
    server.Open();
    std::thread client([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        NamedPipe pipe(L"forever");
        pipe.Connect(1000);
        WriteAll(pipe, "x");
        pipe.Flush();
    });
    // Without an argument the wait has no limit, so it returns only because the client arrives.
    std::unique_ptr<NamedPipe> accepted(server.WaitForConnection());
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ("x", ReadExactly(*accepted, 1));
    client.join();
}

TEST(NamedPipe, AClientThatConnectedBeforeTheWaitIsAcceptedAtOnce)
{
    PipeDir dir;
    NamedPipe server(L"early");
    server.Open();
    NamedPipe client(L"early");
    ASSERT_EQ(0, client.Connect(1000));
    // Written before the server has accepted anything. The bytes wait in the socket and must still
    // be there afterwards.
    WriteAll(client, "early");

    const Clock::time_point start = Clock::now();
    std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(10000));
    ASSERT_NE(nullptr, accepted);
    // Half of the wait limit: a server that missed the queued client would use the full 10
    // seconds.
    EXPECT_LT(MillisecondsSince(start), 5000);
    EXPECT_EQ("early", ReadExactly(*accepted, 5));
}

TEST(NamedPipe, UnopenedEndsFail)
{
    PipeDir dir;
    NamedPipe pipe(L"unopened");
    // Read, Write and the wait all throw with the same number when nothing has been opened.
    // IsAlive answers false instead of throwing.
    char byte = 0;
    EXPECT_EQ((Failure{kReadFails, platform::kPipeErrorInvalidHandle}),
              SystemFailure([&] { pipe.Read(&byte, 1); }));
    EXPECT_EQ((Failure{kWriteFails, platform::kPipeErrorInvalidHandle}),
              SystemFailure([&] { pipe.Write(&byte, 1); }));
    EXPECT_EQ(
        (Failure{L"LOCALSOCKET::NamedPipe::WaitForConnection(const unsigned int)#ConnectNamedPipe fails.",
                 platform::kPipeErrorInvalidHandle}),
        SystemFailure([&] { pipe.WaitForConnection(10); }));
    EXPECT_FALSE(pipe.IsAlive());
}

TEST(NamedPipe, BytesPassBothWaysUnchanged)
{
    PipeDir dir;
    Connection c = Connect(L"bytes");
    ASSERT_NE(nullptr, c.server);
    std::string payload;
    // 7 and 256 share no factor, so i * 7 passes through all 256 byte values before it repeats,
    // NUL and line ends included.
    for (int i = 0; i < 70000; ++i) {
        payload.push_back(static_cast<char>(i * 7));
    }
    // The sender needs its own thread: the payload may not fit in the socket's buffers, and Flush
    // cannot return until the other side has read it all.
    std::thread writer([&] {
        WriteAll(*c.client, payload);
        c.client->Flush();
    });
    EXPECT_EQ(payload, ReadExactly(*c.server, payload.size()));
    writer.join();

    // Seven bytes with a NUL in front, so a transfer that treated them as text would send nothing.
    WriteAll(*c.server, std::string("\0reply\xff", 7));
    EXPECT_EQ(std::string("\0reply\xff", 7), ReadExactly(*c.client, 7));

    // A size of zero is allowed, unlike a null buffer with a size, and Flush with nothing left
    // unread returns.
    EXPECT_NO_THROW(c.client->Write("", 0));
    EXPECT_NO_THROW(c.client->Flush());
}

TEST(NamedPipe, FlushReturnsOnlyWhenThePeerHasReadEveryByte)
{
    PipeDir dir;
    Connection c = Connect(L"flush");
    ASSERT_NE(nullptr, c.server);
    const std::string payload(64 * 1024, 'f');
    // Set by the writer and read here while it may still be running, hence atomic.
    std::atomic<bool> flushed{false};
    std::thread writer([&] {
        WriteAll(*c.client, payload);
        c.client->Flush();
        flushed.store(true);
    });
    // All but the last byte, so Flush has exactly one byte left to wait for.
    std::string got = ReadExactly(*c.server, payload.size() - 1);
    // Gives a Flush that returns too early the time to set the flag. Without the pause the check
    // below could pass by luck.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(flushed.load()) << "Flush returned with one byte unread";
    got += ReadExactly(*c.server, 1);
    writer.join();
    EXPECT_TRUE(flushed.load());
    EXPECT_EQ(payload, got);
}

TEST(NamedPipe, FlushFailsWhenThePeerClosesWithBytesUnread)
{
    PipeDir dir;
    Connection c = Connect(L"unread");
    ASSERT_NE(nullptr, c.server);
    WriteAll(*c.client, "never read");
    // The peer goes away while Flush is already waiting, so Flush must notice the close and fail
    // instead of reporting success.
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.server.reset();
    });
    EXPECT_EQ((Failure{kFlushFails, 109}), SystemFailure([&] { c.client->Flush(); }));
    closer.join();
}

TEST(NamedPipe, APeerThatDisconnectsMidMessage)
{
    PipeDir dir;
    Connection c = Connect(L"midway");
    ASSERT_NE(nullptr, c.server);
    WriteAll(*c.client, "half");
    // Closing does not discard what was already sent: the next Read still gets the 4 bytes, fewer
    // than the 16 asked for. The one after it reports the lost peer.
    c.client.reset();
    char buffer[16];
    EXPECT_EQ(4u, c.server->Read(buffer, sizeof buffer));
    EXPECT_EQ(0, std::memcmp(buffer, "half", 4));
    EXPECT_EQ((Failure{kReadFails, 109}), SystemFailure([&] { c.server->Read(buffer, sizeof buffer); }));
    EXPECT_FALSE(c.server->IsAlive());
}

TEST(NamedPipe, DestroyingTheAcceptedEndDisconnectsTheClient)
{
    PipeDir dir;
    Connection c = Connect(L"gone");
    ASSERT_NE(nullptr, c.server);
    EXPECT_TRUE(c.client->IsAlive());
    EXPECT_TRUE(c.server->IsAlive());
    c.server.reset();
    // IsAlive sees the closed peer without a read or write having failed first.
    EXPECT_FALSE(c.client->IsAlive());
    char byte;
    // The two directions report a lost peer with different numbers: 109 for reading, 232 for
    // writing.
    EXPECT_EQ((Failure{kReadFails, 109}), SystemFailure([&] { c.client->Read(&byte, 1); }));
    EXPECT_EQ((Failure{kWriteFails, 232}), SystemFailure([&] { WriteAll(*c.client, "late"); }));
    // The listening end goes on.
    NamedPipe next(L"gone");
    EXPECT_EQ(0, next.Connect(1000));
}

TEST(NamedPipeFolder, MadePrivateWhenMissing)
{
    PipeDir dir;
    NamedPipe server(L"private");
    // The folder does not exist yet. Open makes it for the owner alone, and the socket in it gets
    // matching rights.
    server.Open();
    EXPECT_EQ(0700u, ModeOf(dir.folder()));
    EXPECT_EQ(0600u, ModeOf(dir.folder() + "/private"));
}

TEST(NamedPipeFolder, AGroupFolderSharesItsSockets)
{
    PipeDir dir;
    ASSERT_EQ(0, ::mkdir(dir.folder().c_str(), 0700));
    // A separate chmod, because the umask can take bits away from the mode given to mkdir. With
    // group rights on the folder, the socket is opened to the group as well: 0660 instead of 0600.
    ASSERT_EQ(0, ::chmod(dir.folder().c_str(), 0770));
    NamedPipe server(L"shared");
    server.Open();
    EXPECT_EQ(0660u, ModeOf(dir.folder() + "/shared"));
}

TEST(NamedPipeFolder, AFolderEveryoneMayWriteIsRefused)
{
    PipeDir dir;
    ASSERT_EQ(0, ::mkdir(dir.folder().c_str(), 0700));
    ASSERT_EQ(0, ::chmod(dir.folder().c_str(), 0777));
    NamedPipe server(L"open");
    // Both sides check the folder and fail with the same number. Only the message tells which call
    // refused it.
    EXPECT_EQ((Failure{kFolderFails, 13}), SystemFailure([&] { server.Open(); }));
    NamedPipe client(L"open");
    EXPECT_EQ((Failure{kCreateFileFails, 13}), SystemFailure([&] { client.Connect(100); }));
}

TEST(NamedPipeFolder, AFolderAnotherUserOwnsIsRefusedEvenForRoot)
{
    // Only root can give a folder away. Root could also use such a folder in spite of its owner,
    // so the refusal has to come from the check itself.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing the folder to another user needs root";
    }
    PipeDir dir;
    ASSERT_EQ(0, ::mkdir(dir.folder().c_str(), 0700));
    ASSERT_EQ(0, ::chown(dir.folder().c_str(), 65534, 65534));
    NamedPipe server(L"foreign");
    EXPECT_EQ((Failure{kFolderFails, 13}), SystemFailure([&] { server.Open(); }));
    // The refusal comes before anything is created, so neither a socket nor a lock is left in the
    // foreign folder.
    EXPECT_TRUE(dir.Entries().empty());
    NamedPipe client(L"foreign");
    EXPECT_EQ((Failure{kCreateFileFails, 13}), SystemFailure([&] { client.Connect(100); }));
}

TEST(NamedPipeFolder, DefaultFolderUnderTheRuntimeFolder)
{
    PipeDir dir;
    // Clearing this variable makes the code fall back to the runtime folder, where it creates
    // zt-pipes itself.
    ScopedEnv noPipeDir("ZT_PIPE_DIR", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.temp().path().c_str());
    const std::string folder = dir.temp().path() + "/zt-pipes";
    {
        NamedPipe server(L"runtime");
        server.Open();
        EXPECT_EQ(0700u, ModeOf(folder));
        NamedPipe client(L"runtime");
        EXPECT_EQ(0, client.Connect(1000));
    }
    // Opened to the group, it is no longer private: refused.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0750));
    NamedPipe server(L"runtime");
    // The default folder is held to a stricter rule than one named by ZT_PIPE_DIR, where group
    // access is accepted, as the group test above shows.
    EXPECT_EQ((Failure{kFolderFails, 13}), SystemFailure([&] { server.Open(); }));
    // Back to 0700, so that the last check can fail only because of the owner.
    ASSERT_EQ(0, ::chmod(folder.c_str(), 0700));

    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing the folder to another user needs root";
    }
    ASSERT_EQ(0, ::chown(folder.c_str(), 65534, 65534));
    EXPECT_EQ((Failure{kFolderFails, 13}), SystemFailure([&] { server.Open(); }));
}

TEST(NamedPipeFolder, PathsTooLongForASocketAddress)
{
    PipeDir dir;
    // A Linux socket address has 108 bytes for the path, so this folder name alone is too long for
    // it.
    const std::string deep = dir.temp().path() + "/" + std::string(120, 'd');
    ASSERT_EQ(0, ::mkdir(deep.c_str(), 0700));
    const std::string shallow = dir.temp().path() + "/s";
    ASSERT_EQ(0, ::mkdir(shallow.c_str(), 0700));
    const struct
    {
        // A reference, so the strings it names must outlive the table. Both are locals declared
        // before it.
        const std::string& folder;
        std::wstring name;
    } cases[] = {
        {deep, L"deep"},
        // A file name of 100 bytes does not fit beside the folder's descriptor path either.
        {shallow, std::wstring(100, L'n')},
        {deep, std::wstring(100, L'n')},
    };
    for (const auto& c : cases) {
        ScopedEnv pipeDir("ZT_PIPE_DIR", c.folder.c_str());
        // Where the socket must appear although its path is too long for an address. Checking it
        // shows that the server did not quietly settle somewhere else.
        const std::string file = c.folder + "/" + platform::PipeFileName(c.name);
        {
            NamedPipe server(c.name.c_str());
            server.Open();
            NamedPipe client(c.name.c_str());
            ASSERT_EQ(0, client.Connect(1000));
            std::unique_ptr<NamedPipe> accepted(server.WaitForConnection(1000));
            ASSERT_NE(nullptr, accepted);
            WriteAll(client, "ok");
            EXPECT_EQ("ok", ReadExactly(*accepted, 2));
            EXPECT_TRUE(testing_support::PathExists(file)) << file;
        }
        EXPECT_FALSE(testing_support::PathExists(file)) << file;
    }
}

TEST(NamedPipeFolder, ALongNameWithoutAThreadToSpareFailsAtOnce)
{
    PipeDir dir;
    // Fits no socket address beside the folder's descriptor path: reached through a helper thread.
    const std::wstring name(100, L'n');
    // In a child, which may become another user and gives up making threads.
    const std::string result =
        testing_support::RunInChildWithin(std::chrono::seconds(30), [&]() -> std::string {
            if (::geteuid() == 0) {
                // Root's thread count has no limit: the other user's folder and the other user.
                if (::chmod(dir.temp().path().c_str(), 0711) != 0 ||
                    ::mkdir(dir.folder().c_str(), 0700) != 0 ||
                    ::chown(dir.folder().c_str(), 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
                    ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
                    return "skip: cannot become another user";
                }
            }
            NamedPipe server(name.c_str());
            server.Open();
            const rlimit none{0, 0};
            if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
                return "skip: cannot lower the limit of processes";
            }
            try {
                std::thread([] {}).join();
                return "skip: threads can still be made under a limit of 0 processes";
            } catch (const std::system_error&) {
            }
            NamedPipe client(name.c_str());
            const Clock::time_point start = Clock::now();
            try {
                const int got = client.Connect(3000);
                return "Connect returned " + std::to_string(got) + " after " +
                       std::to_string(MillisecondsSince(start)) + " ms";
            } catch (const ZT::SystemException& e) {
                const long long took = MillisecondsSince(start);
                if (e.GetErrNum() != EAGAIN || std::wstring(e.GetErrMsg()) != kCreateFileFails) {
                    return "failed with " + std::to_string(e.GetErrNum());
                }
                return took < 1000 ? "" : "failed only after " + std::to_string(took) + " ms";
            }
        });
    if (result.compare(0, 6, "skip: ") == 0) {
        GTEST_SKIP() << result.substr(6);
    }
    EXPECT_EQ("", result);
}

namespace {

// The other user's side of the race below: swaps the folder it may rename (its
// own one and the victim's parent) back and forth while it accepts whatever
// reaches its socket. Counts the connections and the socket files root made in
// its folder; reports "<connections> <files>" on `report` once `stop` is readable.
[[noreturn]] void SwapFoldersAsAnotherUser(const std::string& parent, int stop, int report)
{
    // The order matters: groups first, then the group id, the user id last. Once the user is no
    // longer root, the process may not change its groups any more. Failures end the child with a
    // code that ChildSucceeded turns down.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
        ::_exit(2);
    }
    const std::string own = parent + "/b/pipes";
    // Non-blocking, so the accept loop below empties the queue and then returns at once instead of
    // stopping the swaps.
    const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string path = own + "/race";
    // One byte less than the field, so the memset above leaves a terminator at its end.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 64) != 0) {
        ::_exit(3);
    }
    // The descriptor stays with this folder through every rename, while the path to it may lead to
    // root's folder after a swap.
    const int ownFd = ::open(own.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string a = parent + "/a";
    const std::string b = parent + "/b";
    long connections = 0;
    long files = 0;
    // Each pass swaps the two folders in one atomic step, takes whatever has arrived, and looks
    // for the stop signal. After an odd number of swaps, a/pipes leads to this user's folder.
    for (;;) {
        ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        for (int fd; (fd = ::accept(listenFd, nullptr, nullptr)) >= 0;) {
            ++connections;
            ::close(fd);
        }
        // The unlink succeeds only if a socket file was made here, so it counts the file and
        // clears the way for the next one.
        if (::unlinkat(ownFd, "race-bind", 0) == 0) {
            ++files;
        }
        pollfd p{stop, POLLIN, 0};
        // A timeout of 0 only looks and never waits, which keeps the swaps as frequent as
        // possible.
        if (::poll(&p, 1, 0) > 0) {
            break;
        }
    }
    const std::string text = std::to_string(connections) + " " + std::to_string(files);
    (void)!::write(report, text.data(), text.size());
    ::_exit(0);
}

} // namespace

TEST(NamedPipeFolder, ASwappedFolderAboveThePipeFolderIsNeverReached)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the race needs a second user, which only root can become";
    }
    // <temp>/x belongs to the other user, who may rename what is in it:
    //   x/a/pipes  root's pipe folder (accepted), x/b/pipes  the other user's (refused).
    PipeDir dir;
    const std::string parent = dir.temp().path() + "/x";
    ASSERT_EQ(0, ::chmod(dir.temp().path().c_str(), 0711));
    for (const std::string& folder :
         {parent, parent + "/a", parent + "/a/pipes", parent + "/b", parent + "/b/pipes"}) {
        ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700)) << folder;
    }
    for (const std::string& folder : {parent, parent + "/b", parent + "/b/pipes"}) {
        ASSERT_EQ(0, ::chown(folder.c_str(), 65534, 65534));
        ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
    }
    ASSERT_EQ(0, ::chmod((parent + "/a").c_str(), 0755));
    ScopedEnv pipeDir("ZT_PIPE_DIR", (parent + "/a/pipes").c_str());

    // Root's own server, accepting and dropping every client.
    NamedPipe server(L"race");
    server.Open();
    std::atomic<bool> serving{true};
    std::thread acceptor([&] {
        while (serving.load()) {
            try {
                std::unique_ptr<NamedPipe> client(server.WaitForConnection(20));
            } catch (ZT::SystemException&) {
            }
        }
    });

    int stop[2];
    int report[2];
    ASSERT_EQ(0, ::pipe(stop));
    ASSERT_EQ(0, ::pipe(report));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(stop[1]);
        ::close(report[0]);
        SwapFoldersAsAnotherUser(parent, stop[0], report[1]);
    }
    ::close(report[1]);
    ::close(stop[0]);

    // A fixed number of tries, each connect and each listen checking the folder anew.
    constexpr int kConnects = 3000;
    constexpr int kListens = 500;
    int connected = 0;
    for (int i = 0; i < kConnects; ++i) {
        const int fd = platform::PipeConnect(L"race", 100);
        if (fd >= 0) {
            ++connected;
            (void)!::send(fd, "secret", 6, MSG_NOSIGNAL);
            platform::PipeClose(fd);
        }
    }
    int listened = 0;
    // Under load the swaps can win a long run of listens: go on until one was checked through.
    for (int i = 0; i < kListens || (listened == 0 && i < 40 * kListens); ++i) {
        try {
            NamedPipe other(L"race-bind");
            other.Open();
            ++listened;
        } catch (ZT::SystemException&) {
        }
    }
    ASSERT_EQ(1, ::write(stop[1], "x", 1));
    char text[64] = {};
    const ssize_t got = ::read(report[0], text, sizeof text - 1);
    EXPECT_TRUE(ChildSucceeded(pid));
    serving.store(false);
    acceptor.join();
    ::close(stop[1]);
    ::close(report[0]);
    ASSERT_GT(got, 0);
    // Nothing reached the other user's folder; the checked folder still served.
    EXPECT_EQ(std::string("0 0"), std::string(text)) << connected << " connects, " << listened << " listens";
    EXPECT_GT(connected, 0);
    EXPECT_GT(listened, 0);
}

TEST(NamedPipeProcesses, AServerInAnotherProcess)
{
    PipeDir dir;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 0;
        try {
            NamedPipe listener(L"proc");
            listener.Open();
            std::unique_ptr<NamedPipe> client(listener.WaitForConnection(10000));
            if (!client) {
                ::_exit(2);
            }
            // The message is one length byte followed by that many bytes: 5, then "hello". The
            // cast below keeps lengths above 127 from turning negative.
            const std::string length = ReadExactly(*client, 1);
            const std::string message = ReadExactly(*client, static_cast<unsigned char>(length[0]));
            const std::string reply = "got:" + message;
            WriteAll(*client, reply);
            // Keeps the child from exiting until the parent has read the whole reply.
            client->Flush();
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    NamedPipe client(L"proc");
    ASSERT_TRUE(ConnectWhenReady(client));
    WriteAll(client, std::string(1, '\x05') + "hello");
    // "got:" and "hello" make 9 bytes.
    EXPECT_EQ("got:hello", ReadExactly(client, 9));
    EXPECT_TRUE(ChildSucceeded(pid));
}

TEST(NamedPipeProcesses, AServerThatDies)
{
    PipeDir dir;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            NamedPipe* listener = new NamedPipe(L"dying");
            listener->Open();
            NamedPipe* client = listener->WaitForConnection(10000);
            char byte;
            if (client) {
                // Taking the byte lets the parent's Flush return. The kill that follows runs no
                // destructor, so the socket file stays behind.
                client->Read(&byte, 1);
            }
        } catch (...) {
        }
        ::kill(::getpid(), SIGKILL);
    }
    NamedPipe client(L"dying");
    ASSERT_TRUE(ConnectWhenReady(client));
    WriteAll(client, "x");
    client.Flush();
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Makes sure that the child really ended by the signal and not by a normal exit that might
    // have cleaned up.
    ASSERT_TRUE(WIFSIGNALED(status));

    char byte;
    EXPECT_EQ((Failure{kReadFails, 109}), SystemFailure([&] { client.Read(&byte, 1); }));
    EXPECT_EQ((Failure{kWriteFails, 232}), SystemFailure([&] { WriteAll(client, "y"); }));
    EXPECT_FALSE(client.IsAlive());

    // Its socket file is stale: clients are told at once, a new server takes the name.
    NamedPipe another(L"dying");
    EXPECT_EQ((Failure{kWaitFails, 2}), SystemFailure([&] { another.Connect(5000); }));
    NamedPipe successor(L"dying");
    EXPECT_NO_THROW(successor.Open());
    EXPECT_EQ(0, another.Connect(1000));
}

TEST(NamedPipe, ARivalOpenLeavesTheFirstServerUndisturbed)
{
    PipeDir dir;
    NamedPipe first(L"rival");
    first.Open();
    // Every rival is also destroyed after it fails. Neither the failed Open nor the destructor may
    // remove the first server's socket or lock.
    for (int round = 0; round < 3; ++round) {
        NamedPipe rival(L"rival");
        EXPECT_EQ((Failure{kCreatePipeFails, 231}), SystemFailure([&] { rival.Open(); }));
    }
    // The rivals never connected: nobody is waiting to be accepted.
    EXPECT_EQ(nullptr, first.WaitForConnection(200));
    NamedPipe client(L"rival");
    ASSERT_EQ(0, client.Connect(1000));
    WriteAll(client, "real");
    std::unique_ptr<NamedPipe> accepted(first.WaitForConnection(1000));
    ASSERT_NE(nullptr, accepted);
    // The accepted end must belong to the real client, and its bytes prove it.
    EXPECT_EQ("real", ReadExactly(*accepted, 4));
}

TEST(NamedPipe, ANameIsFreeOnceTheProcessHoldingItsLockHasGone)
{
    PipeDir dir;
    // Whether a server is alive is its lock, not its socket file: once the
    // process that held it has gone, the name is free even with the file there.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedPipe* server = new NamedPipe(L"locked");
        try {
            server->Open();
        } catch (...) {
            ::_exit(1);
        }
        ::pause();
        ::_exit(0);
    }
    // Two entries mean that the child has made both its socket and its lock file. Trying earlier
    // could let the rival win the name.
    ASSERT_TRUE(WaitFor([&] { return dir.Entries().size() == 2; }));
    NamedPipe rival(L"locked");
    EXPECT_EQ((Failure{kCreatePipeFails, 231}), SystemFailure([&] { rival.Open(); }));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // The same object that was refused gets the name now, although the dead server's files were
    // never cleaned up.
    EXPECT_NO_THROW(rival.Open());
}

// A writer whose peer never reads: the transfer gives up after the bound instead
// of blocking for good. Run on a thread so that a hang shows as a failure.
template <typename F> void ExpectGivesUpAfterTheBound(Connection& c, F&& transfer, const wchar_t* message)
{
    // Only done is read while the writer runs. The other two are looked at after the join, so they
    // need not be atomic.
    std::atomic<bool> done{false};
    Failure failure;
    long long took = 0;
    std::thread writer([&] {
        const Clock::time_point start = Clock::now();
        failure = SystemFailure(transfer);
        took = MillisecondsSince(start);
        done.store(true);
    });
    // Five seconds beyond the limit before it counts as a hang.
    const bool inTime =
        WaitFor([&] { return done.load(); }, std::chrono::milliseconds(NamedPipe::kTransferLimitMs + 5000));
    if (!inTime) {
        // Closing the peer makes the stuck transfer fail, so the join below can return.
        c.server.reset(); // lets the writer go
    }
    writer.join();
    EXPECT_TRUE(inTime) << "the transfer did not give up";
    // Giving up has its own number, 121, which keeps it apart from a peer that has gone.
    EXPECT_EQ((Failure{message, 121}), failure);
    // The lower bound catches a transfer that gives up too soon. The 50 ms allow for coarse
    // timing.
    EXPECT_GE(took, static_cast<long long>(NamedPipe::kTransferLimitMs) - 50);
}

TEST(NamedPipe, FlushGivesUpWhenThePeerNeverReads)
{
    PipeDir dir;
    Connection c = Connect(L"deaf");
    ASSERT_NE(nullptr, c.server);
    WriteAll(*c.client, "never read");
    ExpectGivesUpAfterTheBound(
        c, [&] { c.client->Flush(); }, kFlushFails);
    // Giving up is not a disconnect: the peer is still there, and the connection stays open.
    EXPECT_TRUE(c.client->IsAlive());
}

TEST(NamedPipe, WriteGivesUpWhenThePeerTakesNothing)
{
    PipeDir dir;
    Connection c = Connect(L"full");
    ASSERT_NE(nullptr, c.server);
    // 16 MiB is meant to exceed what the socket buffers hold, so that Write itself stalls. A short
    // text would be taken at once, and only Flush would notice the silent peer.
    const std::string big(16 * 1024 * 1024, 'w');
    ExpectGivesUpAfterTheBound(
        c, [&] { WriteAll(*c.client, big); }, kWriteFails);
}

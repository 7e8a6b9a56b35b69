// The local-socket client and server: the worker pool, kept clients, the stop,
// many clients at once, and peers that misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/localsocketserver.h"
#include "foundation/namedpipe.h"
#include "pipe_dir.h"
#include "support/child_process.h"
#include "support/thrown.h"

using testing_support::PipeDir;
using testing_support::WaitFor;
using ZT::LocalSocket::Client;
using ZT::LOCALSOCKET::NamedPipe;
using ZT::LocalSocket::Server;

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::ErrorNumberOf;
using testing_support::ErrorOf;

// Measured on the steady clock, so a change of the system time cannot upset the bounds checked
// with it. Parts of a millisecond are cut off.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What the callbacks saw.
struct Record
{
    // Guards messages and errors. calls is atomic, so a test can poll it without the lock.
    std::mutex lock;
    // TakeMessage appends to messages and errors under one lock, so equal positions belong to the
    // same connection. ReadFiveBytes fills messages alone.
    std::vector<std::string> messages;
    std::vector<int> errors; // numbers of the reads that ended a message
    // Raised on entry to a callback, so it can run ahead of the number of stored messages.
    std::atomic<int> calls{0};

    // Takes the lock itself; calling it with the lock already held would deadlock, as std::mutex
    // is not recursive.
    std::size_t MessageCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
};

// Reads until the peer closes: one message per connection.
std::string ReadMessage(NamedPipe* client, int* endError)
{
    // Lives outside the try, so bytes that came before the end survive the exception: a peer that
    // sends "part" and leaves yields "part" together with the error number.
    std::string message;
    char buffer[4096];
    try {
        // Has no exit of its own. Read's exception is the normal end of a message, and its number
        // goes to endError.
        for (;;) {
            message.append(buffer, client->Read(buffer, sizeof buffer));
        }
    } catch (ZT::SystemException& e) {
        *endError = e.GetErrNum();
    }
    return message;
}

// Takes one whole connection as one message. calls rises before the read, which lets a test wait
// for the moment a message is under way but not yet stored.
bool TakeMessage(NamedPipe* client, void* context)
{
    Record* record = static_cast<Record*>(context);
    record->calls.fetch_add(1);
    int error = 0;
    const std::string message = ReadMessage(client, &error);
    // Locked after the read is over, so a slow client does not keep other workers from storing
    // their messages.
    std::lock_guard<std::mutex> guard(record->lock);
    record->messages.push_back(message);
    record->errors.push_back(error);
    // True tells the server that the client is finished with, and the server closes it.
    return true;
}

// Returning false leaves the connection open in the server's keeping, until the stop or a
// RemoveClosedClients that finds the peer gone. The byte the client sent stays unread.
bool KeepClient(NamedPipe*, void* context)
{
    static_cast<Record*>(context)->calls.fetch_add(1);
    return false;
}

// Gives the client up without reading anything, for tests that need just the fact of a call.
bool CountOnly(NamedPipe*, void* context)
{
    static_cast<Record*>(context)->calls.fetch_add(1);
    return true;
}

// Two callbacks meet here; each waits for the other for a while.
struct Meeting
{
    std::mutex lock;
    std::condition_variable arrived;
    // Guarded by lock and never lowered, so an early arrival still sees the later one however late
    // it wakes.
    int present = 0;
    std::atomic<int> met{0};
};

// Tells two workers from one. With two, both callbacks see present reach 2 and met becomes 2. With
// one, the first callback times out at present 1 without counting, the second finds 2 at once, and
// met stops at 1.
bool MeetAnother(NamedPipe*, void* context)
{
    Meeting* meeting = static_cast<Meeting*>(context);
    std::unique_lock<std::mutex> guard(meeting->lock);
    ++meeting->present;
    meeting->arrived.notify_all();
    // The wait gives up the lock while it sleeps, which is what lets the second callback in. The
    // time limit frees the worker if nobody comes.
    if (meeting->arrived.wait_for(guard, std::chrono::seconds(10), [&] { return meeting->present >= 2; })) {
        meeting->met.fetch_add(1);
    }
    return true;
}

struct SlowReader
{
    // Set just before the first read, so a sender that sees it knows the server had got as far as
    // reading.
    std::atomic<bool> readStarted{false};
    std::atomic<bool> finished{false};
    std::string got; // valid once finished
};

bool ReadSlowly(NamedPipe* client, void* context)
{
    SlowReader* reader = static_cast<SlowReader*>(context);
    // A gap in which a Write that merely handed its bytes to the system would already have
    // returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader->readStarted.store(true);
    int error = 0;
    reader->got = ReadMessage(client, &error);
    // Stored after got is complete; a thread that has seen it true may read got without a lock.
    reader->finished.store(true);
    return true;
}

// The count includes the two dot entries and the descriptor opendir itself uses. These extras are
// the same in each call, so compare two counts and do not take one as an exact number.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir)) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// Connects, retrying while the server's listener has not opened the name yet.
template <typename End> bool ConnectWhenReady(End& end)
{
    // A nonzero result and an exception both mean another try, until WaitFor gives up. A template,
    // because tests connect both a NamedPipe and a Client.
    return WaitFor([&] {
        try {
            return end.Connect(1000) == 0;
        } catch (ZT::SystemException&) {
            return false;
        }
    });
}

// Polled, since the close happens on a server thread and may come a little after the event the
// test waited for. False means the pipe was still alive when the wait ran out.
bool IsClosedByServer(NamedPipe& pipe)
{
    return WaitFor([&] { return !pipe.IsAlive(); });
}

// Builds 1024 bytes that depend on the number alone, so the receiving side can rebuild and compare
// them. For 7 the prefix "client-7:" has 9 characters and the first filler is (9 + 7) % 26 = 16, a
// 'q'.
std::string MessageFor(int client)
{
    std::string message = "client-" + std::to_string(client) + ":";
    while (message.size() < 1024) {
        message.push_back(static_cast<char>('a' + (message.size() + client) % 26));
    }
    return message;
}

} // namespace

TEST(LocalSocketServer, BadArgumentsThrowTheirErrors)
{
    PipeDir dir;
    EXPECT_EQ(L"Server::Server(const wchar_t*, const std::size_t)#Invalid Parameters.",
              ErrorOf<ZT::Error>([] { Server server(nullptr, 1); }).message);
    // A valid server, so the error below can come only from the null callback.
    Server server(L"args", 2);
    EXPECT_EQ(L"LocalSocket::Listen(PFUNC_CLIENT_HANDLE)#Invalid Parameters.",
              ErrorOf<ZT::Error>([&] { server.Listen(nullptr, nullptr); }).message);
    // No listener was started: the name never appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Checked after a pause, as a thread started by mistake would need a moment to create the
    // name.
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(LocalSocketServer, DestroyedRightAfterListenEndsWithinAWaitTimeout)
{
    PipeDir dir;
    // Declared before the servers that write to it: locals are destroyed in reverse order, so a
    // server has stopped before its record goes. The other tests keep this order too.
    Record record;
    // Zero workers is a valid number; the four sizes with five rounds each make twenty servers
    // under one name, so each stop must free the name for the next Listen.
    for (const std::size_t workers : {0u, 1u, 4u, 16u}) {
        for (int round = 0; round < 5; ++round) {
            std::unique_ptr<Server> server(new Server(L"quick", workers));
            server->Listen(&TakeMessage, &record);
            const Clock::time_point start = Clock::now();
            // Destroyed straight after Listen, while its threads may still be starting.
            server.reset();
            EXPECT_LT(MillisecondsSince(start), 2000) << workers << " workers";
        }
    }
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_EQ(0, record.calls.load());
}

TEST(LocalSocketServer, WithoutWorkersClientsAreQueuedButNeverHandled)
{
    PipeDir dir;
    Record record;
    // Outside the server's scope, so that the clients outlive it and can watch it close them.
    std::vector<std::unique_ptr<NamedPipe>> clients;
    {
        Server server(L"idle", 0);
        server.Listen(&CountOnly, &record);
        for (int i = 0; i < 3; ++i) {
            clients.emplace_back(new NamedPipe(L"idle"));
            ASSERT_TRUE(ConnectWhenReady(*clients.back()));
        }
        // Time in which a worker, if there were one by mistake, could have made a call.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(0, record.calls.load());
        for (auto& client : clients) {
            EXPECT_TRUE(client->IsAlive());
        }
    }
    // The stop closes the clients still queued.
    for (auto& client : clients) {
        EXPECT_TRUE(IsClosedByServer(*client));
    }
}

TEST(LocalSocketServer, KeptClientsStayConnectedUntilTheEnd)
{
    PipeDir dir;
    Record kept;
    // Made before the server and still there after it, to see the connection end with the stop.
    NamedPipe keptClient(L"kept");
    {
        Server server(L"kept", 1);
        server.Listen(&KeepClient, &kept);
        ASSERT_TRUE(ConnectWhenReady(keptClient));
        // The byte is needed: a client that has sent nothing is not handed to a worker.
        keptClient.Write("k", 1);
        ASSERT_TRUE(WaitFor([&] { return kept.calls.load() == 1; }));
        // calls rises before the callback returns, so this leaves the server time to act on the
        // returned false.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(keptClient.IsAlive());
    }
    // The stop closes the kept clients.
    EXPECT_TRUE(IsClosedByServer(keptClient));
}

TEST(LocalSocketServer, ACallbackThatReturnsTrueSeesItsClientDeleted)
{
    PipeDir dir;
    Record record;
    Server server(L"deleted", 1);
    server.Listen(&CountOnly, &record);
    NamedPipe client(L"deleted");
    ASSERT_TRUE(ConnectWhenReady(client));
    client.Write("d", 1);
    ASSERT_TRUE(WaitFor([&] { return record.calls.load() == 1; }));
    EXPECT_TRUE(IsClosedByServer(client));
    char byte;
    // The closed connection shows up in Read as the same number that ends a message elsewhere in
    // these tests.
    EXPECT_EQ(109, ErrorNumberOf([&] { client.Read(&byte, 1); }));
}

TEST(LocalSocketServer, RemoveClosedClientsDropsOnlyThoseWhosePeerClosed)
{
    PipeDir dir;
    Record record;
    Server server(L"sweep", 1);
    server.Listen(&KeepClient, &record);
    std::unique_ptr<NamedPipe> first(new NamedPipe(L"sweep"));
    NamedPipe second(L"sweep");
    ASSERT_TRUE(ConnectWhenReady(*first));
    ASSERT_EQ(0, second.Connect(1000));
    first->Write("1", 1);
    second.Write("2", 1);
    // Both clients must have reached the callback, as they can be kept only after that.
    ASSERT_TRUE(WaitFor([&] { return record.calls.load() == 2; }));

    // A sweep while both peers are still there, so that the count taken next is the base for what
    // the first client's end alone changes.
    server.RemoveClosedClients();
    // Two descriptors must go, one on each side of the first connection: from 20 the count would
    // drop to 18. A sweep that also took the second client would show 17.
    const std::size_t before = OpenDescriptors();
    first.reset();
    server.RemoveClosedClients();
    // The first one's own end and the server's end of it are gone.
    EXPECT_EQ(before - 2, OpenDescriptors());
    EXPECT_TRUE(second.IsAlive());
}

TEST(LocalSocketServer, TwoClientsAtOnceGoToTwoWorkers)
{
    PipeDir dir;
    for (const bool secondListen : {false, true}) {
        // A new meeting for each case, because present is never lowered and an old count of 2
        // would satisfy the wait at once.
        Meeting meeting;
        // With one worker per Listen, the second Listen supplies the second worker.
        Server server(L"pair", secondListen ? 1 : 2);
        server.Listen(&MeetAnother, &meeting);
        if (secondListen) {
            // Listening again on a pipe the same server already holds is allowed and adds workers.
            server.Listen(&MeetAnother, &meeting);
        }
        NamedPipe a(L"pair");
        NamedPipe b(L"pair");
        ASSERT_TRUE(ConnectWhenReady(a));
        ASSERT_EQ(0, b.Connect(1000));
        a.Write("a", 1);
        b.Write("b", 1);
        // Reached only if both callbacks were inside at the same time; a lone worker would bring
        // met no further than 1.
        EXPECT_TRUE(WaitFor([&] { return meeting.met.load() == 2; })) << "second listen: " << secondListen;
    }
}

TEST(LocalSocketClient, WriteReturnsOnlyOnceTheServerHasReadTheBytes)
{
    PipeDir dir;
    SlowReader reader;
    Server server(L"slow", 1);
    server.Listen(&ReadSlowly, &reader);
    {
        // The block closes the client at its end, and that close is what ends the server's
        // ReadMessage; without it finished would not be set.
        Client client(L"slow");
        ASSERT_TRUE(ConnectWhenReady(client));
        const std::string message = MessageFor(7);
        client.Write(message.data(), message.size());
        // Checked right after Write returns. The callback sleeps 200 ms before setting the flag,
        // so a Write that did not wait for the server would find it still false.
        EXPECT_TRUE(reader.readStarted.load());
    }
    ASSERT_TRUE(WaitFor([&] { return reader.finished.load(); }));
    // Compared after finished was seen, which makes got valid to read here.
    EXPECT_EQ(MessageFor(7), reader.got);
}

TEST(LocalSocketClient, ErrorsOfThePipePassToTheCaller)
{
    PipeDir dir;
    // The text names NamedPipe, not Client: the client passes on the error of the pipe inside it
    // unchanged.
    EXPECT_EQ(L"LOCALSOCKET::NamedPipe::NamedPipe(const wchar_t*)#Invalid Parameters.",
              ErrorOf<ZT::Error>([] { Client client(nullptr); }).message);
    Client client(L"absent");
    // With no server holding the name, Connect throws at once instead of returning a timeout.
    EXPECT_EQ(2, ErrorNumberOf([&] { client.Connect(1000); }));
}

namespace {

// A client of the crowds below: true once its message went through.
bool SendOne(const wchar_t* name, const std::string& message)
{
    // Does not retry, so the server must be listening before the call. A nonzero Connect and a
    // thrown error both come back as false, which is easier to check from a thread than an
    // exception.
    try {
        Client client(name);
        if (client.Connect(1000) != 0) {
            return false;
        }
        client.Write(message.data(), message.size());
        return true;
    } catch (ZT::SystemException&) {
        return false;
    }
}

} // namespace

TEST(LocalSocketServer, TwoHundredClientsAtOnceEachMessageWholeAndOnce)
{
    PipeDir dir;
    // One worker serves every client in turn; several share them.
    for (const std::size_t workers : {1u, 3u, 8u}) {
        Record record;
        Server server(L"crowd", workers);
        server.Listen(&TakeMessage, &record);
        // The name must exist before the crowd starts, since the threads call Connect once,
        // without ConnectWhenReady.
        ASSERT_TRUE(WaitFor([&] { return !dir.Entries().empty(); }));

        constexpr int kClients = 200;
        std::mutex startLock;
        std::condition_variable startSignal;
        // Guarded by startLock. The threads wait on this flag and not on the bare signal, so one
        // that starts after the notify still goes through.
        bool go = false;
        std::atomic<int> sent{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kClients; ++i) {
            // The number is captured by value because the loop changes it; the rest by reference,
            // which holds since the threads are joined before those locals go.
            threads.emplace_back([&, i] {
                {
                    std::unique_lock<std::mutex> guard(startLock);
                    startSignal.wait(guard, [&] { return go; });
                }
                try {
                    Client client(L"crowd");
                    // A long limit, because with one worker the last of 200 clients may wait for
                    // the others.
                    if (client.Connect(20000) == 0) {
                        const std::string message = MessageFor(i);
                        client.Write(message.data(), message.size());
                        sent.fetch_add(1);
                    }
                } catch (ZT::SystemException&) {
                }
            });
        }
        {
            std::lock_guard<std::mutex> guard(startLock);
            go = true;
        }
        startSignal.notify_all();
        for (std::thread& t : threads) {
            // After the joins nobody touches sent, so it holds the final number of confirmed
            // writes.
            t.join();
        }
        EXPECT_EQ(kClients, sent.load()) << workers << " workers";
        // Still a wait, even though all writes have returned: a write ends when its bytes are
        // read, but TakeMessage stores the message only after it has also seen the close.
        ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == static_cast<std::size_t>(kClients); }))
            << workers << " workers";

        std::map<std::string, int> seen;
        {
            std::lock_guard<std::mutex> guard(record.lock);
            for (const std::string& message : record.messages) {
                ++seen[message];
            }
            for (const int error : record.errors) {
                // Each message has to end with the peer's close and not with some other failure of
                // the read.
                EXPECT_EQ(109, error);
            }
        }
        for (int i = 0; i < kClients; ++i) {
            // Looking up an absent message inserts a zero, which fails here as a loss; a 2 would
            // be a double delivery.
            EXPECT_EQ(1, seen[MessageFor(i)]) << "client " << i << ", " << workers << " workers";
        }
        // A damaged or mixed message would be a key of its own and push the size above 200.
        EXPECT_EQ(static_cast<std::size_t>(kClients), seen.size());
    }
}

TEST(LocalSocketServer, BytesThatComeAfterTheAcceptStillReachAWorker)
{
    PipeDir dir;
    // Neither a single worker nor several may be held by the silent clients.
    for (const std::size_t workers : {1u, 4u}) {
        Record record;
        Server server(L"later", workers);
        server.Listen(&TakeMessage, &record);
        std::unique_ptr<NamedPipe> late1(new NamedPipe(L"later"));
        std::unique_ptr<NamedPipe> late2(new NamedPipe(L"later"));
        ASSERT_TRUE(ConnectWhenReady(*late1));
        ASSERT_EQ(0, late2->Connect(1000));
        // Long enough for the server to have accepted them with nothing to read.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Neither silent connection may have been given to a worker yet.
        EXPECT_EQ(0, record.calls.load());

        // A whole exchange while both silent clients stay connected; with one worker this works
        // only if they do not occupy it.
        EXPECT_TRUE(SendOne(L"later", MessageFor(1)));
        ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 1; })) << workers << " workers";

        // The later client writes first, so being served depends on when bytes come, not on the
        // order of connecting.
        late2->Write("second late", 11);
        late2.reset();
        ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 2; })) << workers << " workers";
        late1->Write("first late", 10);
        late1.reset();
        ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 3; })) << workers << " workers";
        // Declared last and so released first, before the server's destructor runs at the end of
        // the round; a worker cannot be stuck on the lock during the stop.
        std::lock_guard<std::mutex> guard(record.lock);
        // The order is fixed even with four workers, because each message was awaited before the
        // next was sent.
        EXPECT_EQ((std::vector<std::string>{MessageFor(1), "second late", "first late"}), record.messages);
        EXPECT_EQ((std::vector<int>{109, 109, 109}), record.errors);
    }
}

TEST(LocalSocketServer, ClientsInOtherProcesses)
{
    PipeDir dir;
    Record record;
    Server server(L"procs", 4);
    server.Listen(&TakeMessage, &record);
    ASSERT_TRUE(WaitFor([&] { return !dir.Entries().empty(); }));

    constexpr int kProcesses = 8;
    constexpr int kEach = 5;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The child gets a copy of the server object but none of its threads, so it acts as a
        // client only and leaves through _exit, which runs no destructors on the copies.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            for (int m = 0; m < kEach; ++m) {
                try {
                    Client client(L"procs");
                    // Numbers run from 0 to 39 without a double: process 2 with message 3 sends
                    // number 13.
                    const std::string message = MessageFor(p * kEach + m);
                    if (client.Connect(10000) != 0) {
                        // A failure is noted and the loop goes on; a later success does not reset
                        // the code, so the parent still sees that something failed.
                        code = 1;
                        continue;
                    }
                    client.Write(message.data(), message.size());
                } catch (...) {
                    code = 2;
                }
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        // Each child is reaped and must have ended normally with code 0, which covers a crash as
        // well as a failed send.
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 8 processes with 5 messages each, so 40. The wait is needed because a message is stored
    // after its write has been confirmed.
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == kProcesses * kEach; }));
    std::map<std::string, int> seen;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        for (const std::string& message : record.messages) {
            ++seen[message];
        }
    }
    for (int i = 0; i < kProcesses * kEach; ++i) {
        EXPECT_EQ(1, seen[MessageFor(i)]);
    }
}

TEST(LocalSocketServer, AClientThatNeverWritesDoesNotHoldTheStop)
{
    PipeDir dir;
    Record record;
    std::unique_ptr<Server> server(new Server(L"silent", 1));
    server->Listen(&TakeMessage, &record);
    NamedPipe silent(L"silent");
    ASSERT_TRUE(ConnectWhenReady(silent));
    // Gives the server time to accept the connection, so that the stop has a silent client to deal
    // with.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Clock::time_point start = Clock::now();
    server.reset();
    // The stop may not wait for bytes that will not come; the bound leaves room for a wait of the
    // server's threads to run out.
    EXPECT_LT(MillisecondsSince(start), 2000);
    // It never reached a worker, and the stop closed it.
    EXPECT_EQ(0, record.calls.load());
    EXPECT_TRUE(IsClosedByServer(silent));
}

TEST(LocalSocketServer, APeerThatLeavesMidMessageDoesNotStopTheServer)
{
    PipeDir dir;
    Record record;
    Server server(L"partial", 1);
    server.Listen(&TakeMessage, &record);
    {
        // The end of the block closes the connection after four bytes, while the worker may still
        // be reading.
        NamedPipe leaving(L"partial");
        ASSERT_TRUE(ConnectWhenReady(leaving));
        leaving.Write("part", 4);
    }
    {
        Client next(L"partial");
        // Connects once without a retry: the server was seen listening by the client before.
        ASSERT_EQ(0, next.Connect(1000));
        next.Write("whole", 5);
    }
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 2; }));
    std::lock_guard<std::mutex> guard(record.lock);
    // The broken-off message is stored as far as it came and ends with the same number as the
    // whole one. A close is the only end mark TakeMessage knows.
    EXPECT_EQ((std::vector<std::string>{"part", "whole"}), record.messages);
    EXPECT_EQ((std::vector<int>{109, 109}), record.errors);
}

TEST(LocalSocketClient, AServerThatDiesNeverHangsTheClient)
{
    PipeDir dir;
    // Forked before this process starts a server of its own in this test; here the child is the
    // server and the parent the client.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // A local struct with a static function, because Listen takes a plain function and a
        // context pointer.
        struct Dying
        {
            static bool ReadOneByteAndDie(NamedPipe* client, void*)
            {
                char byte;
                // Reads one of 100000 bytes and then dies by SIGKILL, so no destructor or exit
                // handler gets to close the connection in an orderly way.
                try {
                    client->Read(&byte, 1);
                } catch (...) {
                }
                ::kill(::getpid(), SIGKILL);
                return true;
            }
        };
        Server* server = new Server(L"dies", 1);
        server->Listen(&Dying::ReadOneByteAndDie, nullptr);
        // Keeps the server alive until the callback kills the process. If that does not happen,
        // the child exits by itself, and the check for a signal fails the test.
        std::this_thread::sleep_for(std::chrono::seconds(30));
        ::_exit(3);
    }
    Client client(L"dies");
    ASSERT_TRUE(ConnectWhenReady(client));
    const std::string big(100000, 'b');
    const std::int32_t error = ErrorNumberOf([&] { client.Write(big.data(), big.size()); });
    // Which of the two comes depends on the point at which the client notices the loss, so both
    // are accepted; returning without an error is not.
    EXPECT_TRUE(error == 109 || error == 232) << error;
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Confirms that the server really was killed, and did not simply leave after its sleep.
    EXPECT_TRUE(WIFSIGNALED(status));
}

namespace {

// There is one entry per thread. Names with a leading dot are skipped, so unlike OpenDescriptors
// this gives the real number.
std::size_t ThreadCount()
{
    std::size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
    }
    return count;
}

// Listen on a name that cannot be opened throws what opening the pipe threw and
// starts no thread; the server is then destroyed at once.
void ExpectListenFails(const wchar_t* name, std::int32_t number, const std::wstring& message)
{
    // The caller states the number and text expected. The thread counts are compared before the
    // server is destroyed, so threads that were started and would end with it are still found.
    Record record;
    std::unique_ptr<Server> server(new Server(name, 2));
    // Taken after the server is built and before Listen, so the difference is what Listen alone
    // started.
    const std::size_t threads = ThreadCount();
    const testing_support::ThrownError error =
        ErrorOf<ZT::SystemException>([&] { server->Listen(&CountOnly, &record); });
    EXPECT_EQ(number, error.number);
    EXPECT_EQ(message, error.message);
    EXPECT_EQ(threads, ThreadCount());
    const Clock::time_point start = Clock::now();
    server.reset();
    // A server whose Listen failed has no threads to wait for, hence a tighter bound than for a
    // listening one.
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_EQ(0, record.calls.load());
}

} // namespace

TEST(LocalSocketServer, ListenOnANameALiveServerHoldsThrowsItsError)
{
    PipeDir dir;
    Record record;
    Server owner(L"taken", 1);
    // The owner's threads are part of both counts in the helper, so they do not upset its
    // comparison.
    owner.Listen(&TakeMessage, &record);
    ExpectListenFails(L"taken", 231, L"LOCALSOCKET::NamedPipe::Open()#CreateNamedPipe fails.");
    // The name still belongs to its owner, which goes on serving.
    EXPECT_EQ((std::vector<std::string>{"taken", "taken%lock"}), dir.Entries());
    // The failed attempt must not have taken away or replaced the name the owner serves.
    EXPECT_TRUE(SendOne(L"taken", "still served"));
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 1; }));
    EXPECT_EQ("still served", record.messages[0]);
}

TEST(LocalSocketServer, ListenAfterAFailedListenOpensThePipeAgain)
{
    PipeDir dir;
    Record record;
    // Outlives the owner, so that the same object can fail first and succeed later.
    Server server(L"retried", 1);
    {
        Record ownerRecord;
        Server owner(L"retried", 1);
        owner.Listen(&TakeMessage, &ownerRecord);
        // A failed Listen must leave the server in a state in which it can be called again; the
        // rest of the test relies on this.
        EXPECT_EQ(231, ErrorNumberOf([&] { server.Listen(&TakeMessage, &record); }));
    }
    // The owner is gone: the same server now gets the name and serves it.
    server.Listen(&TakeMessage, &record);
    // SendOne does not retry, so the name has to be open by the time the second Listen has
    // returned.
    EXPECT_TRUE(SendOne(L"retried", "second try"));
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 1; }));
    EXPECT_EQ("second try", record.messages[0]);
}

TEST(LocalSocketServer, NoDescriptorLeftForAnAcceptPausesTheListenerInsteadOfSpinning)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "the undefined-behaviour sanitizer built beside it tests memory through a pipe of its own, "
           "which a full descriptor table refuses";
#endif
    PipeDir dir;
    const std::string path = dir.folder() + "/nofds";
    // Run in a child because the descriptor limit applies to the whole process. An empty string
    // means success, any other text is the failure to show.
    const std::string failure = testing_support::RunInChild([&]() -> std::string {
        Record record;
        Server server(L"nofds", 1);
        server.Listen(&TakeMessage, &record);
        if (!WaitFor([&] { return ::access(path.c_str(), F_OK) == 0; })) {
            return "the server never listened";
        }
        // The client's socket is made first; then no descriptor is left, so
        // every accept of it fails with EMFILE.
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // dup gives the lowest free number, which is closed again at once. If it is 9, then 0 to 8
        // are taken, and a limit of 9 leaves nothing for a new descriptor.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit saved{};
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit none = saved;
        // Only the soft limit is lowered, so the saved value can be put back later without special
        // rights.
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        if (client < 0 || ::setrlimit(RLIMIT_NOFILE, &none) != 0) {
            return "no client socket, or the descriptor limit cannot be lowered";
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        // Succeeds although nobody accepts: a connection on a listening Unix socket waits in the
        // queue, and the client's socket already exists.
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            return "the client did not connect";
        }
        // Processor time of the whole process, user and system, over all its threads, so the
        // listener's share is included whichever thread it runs on.
        const auto cpuMs = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
        };
        const long long cpuBefore = cpuMs();
        // This thread sleeps, so what the process uses in this half second comes from the server's
        // threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long long cpu = cpuMs() - cpuBefore;
        ::setrlimit(RLIMIT_NOFILE, &saved);
        // A listener that retried at once would take most of a core.
        if (cpu > 150) {
            return "the listener spun: " + std::to_string(cpu) + " ms of processor time in 500 ms";
        }
        // With descriptors again, the waiting client is accepted and served.
        const bool written = ::write(client, "late", 4) == 4;
        ::close(client);
        // The client was queued during the shortage; the pause must end by itself once descriptors
        // are back, without a new connection to wake the listener.
        if (!written || !WaitFor([&] { return record.MessageCount() == 1; })) {
            return "the waiting client was not served";
        }
        std::lock_guard<std::mutex> guard(record.lock);
        return record.messages[0] == "late" ? "" : "wrong message: " + record.messages[0];
    });
    EXPECT_EQ("", failure);
}

TEST(LocalSocketServer, ListenInAFolderAnotherUserOwnsThrowsItsError)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing the folder to another user needs root";
    }
    PipeDir dir;
    // Made here in advance, so that the server finds a folder that already belongs to someone
    // else.
    ASSERT_EQ(0, ::mkdir(dir.folder().c_str(), 0700));
    ASSERT_EQ(0, ::chown(dir.folder().c_str(), 65534, 65534));
    ExpectListenFails(L"foreign", 13, L"LOCALSOCKET::NamedPipe::Open()#SetSecurityDescriptorDacl fails.");
    // The refused Listen may leave nothing behind in the other user's folder.
    EXPECT_TRUE(dir.Entries().empty());
}

namespace {

// Thrown by a callback: a class of the callback's own, related to no exception class.
struct OwnProblem
{
    std::string what;
};

// Reads a five-byte message without catching anything; the message "throw" makes
// it throw a standard exception of its own, "int!!" an int and "own!!" an OwnProblem.
bool ReadFiveBytes(NamedPipe* client, void* context)
{
    Record* record = static_cast<Record*>(context);
    record->calls.fetch_add(1);
    // The length is fixed, so a message ends after five bytes and the client need not close its
    // end, unlike with TakeMessage.
    std::string message(5, '\0');
    std::size_t done = 0;
    while (done < message.size()) {
        // Continues where the last read stopped: after 2 bytes it asks for at most 3 more, from
        // position 2. If the peer goes away or stays silent, Read's exception leaves the callback
        // uncaught.
        done += client->Read(&message[done], message.size() - done);
    }
    if (message == "throw") {
        throw std::runtime_error("the callback gives up");
    }
    if (message == "int!!") {
        throw 28;
    }
    if (message == "own!!") {
        throw OwnProblem{message};
    }
    // Locked after the throws, and a message that throws is not stored, so MessageCount covers
    // just the connections that ended well.
    std::lock_guard<std::mutex> guard(record->lock);
    record->messages.push_back(message);
    return true;
}

// A client that writes its message in parts, with pauses between them.
struct PartsSender
{
    std::vector<std::string> parts;
    // Like parts, set before the thread starts and not changed while Run is going.
    std::chrono::milliseconds pause{0};
    std::atomic<bool> done{false};
    // It is -1 when no connection was made at all.
    std::atomic<int> failure{0}; // the number of a failed write, 0 when all went through

    void Run(const wchar_t* name)
    {
        try {
            Client client(name);
            if (!ConnectWhenReady(client)) {
                failure.store(-1);
            } else {
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    // The pause lies between parts, not before the first: three parts have two
                    // pauses.
                    if (i > 0) {
                        std::this_thread::sleep_for(pause);
                    }
                    client.Write(parts[i].data(), parts[i].size());
                }
            }
        } catch (ZT::SystemException& e) {
            failure.store(e.GetErrNum());
        }
        // Set after a failure as well, so a wait on done ends either way and failure then tells
        // the outcome.
        done.store(true);
    }
};

struct LateReader
{
    std::atomic<bool> started{false};
    std::atomic<bool> readAll{false};
    // Number of bytes to expect; set by the test before any client connects.
    std::size_t size = 0;
};

// Waits a while before it reads the whole message, and a while after.
bool ReadLate(NamedPipe* client, void* context)
{
    LateReader* reader = static_cast<LateReader*>(context);
    reader->started.store(true);
    // Long enough for the test to begin destroying the server while nothing has been read yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::string bytes(reader->size, '\0');
    std::size_t done = 0;
    try {
        while (done < bytes.size()) {
            done += client->Read(&bytes[done], bytes.size() - done);
        }
        // Reached only when the full size has come; an exception on the way leaves it false.
        reader->readAll.store(true);
    } catch (ZT::SystemException&) {
    }
    // Keeps the callback running after the last byte, so the sender's result is tested while the
    // stop is still waiting for this worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return true;
}

// Covers all threads of the process, so it shows a spinning listener as long as the test's own
// thread sleeps.
double CpuSeconds()
{
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

TEST(LocalSocketServer, ARivalOpenLeavesTheServerServing)
{
    PipeDir dir;
    // In a child: on failure the server's process would end.
    const std::string failure = testing_support::RunInChild([]() -> std::string {
        Record record;
        std::string result;
        {
            // An inner block, so the server has stopped and no worker can touch the record when it
            // is read below.
            Server server(L"guarded", 2);
            server.Listen(&ReadFiveBytes, &record);
            Client first(L"guarded");
            if (!ConnectWhenReady(first)) {
                return "the server never listened";
            }
            // Left connected during the rival attempts, which shows that they do not disturb a
            // connection already made.
            first.Write("first", 5);
            // Three attempts in a row, since one failed open could leave something behind that
            // makes the next one succeed.
            for (int i = 0; i < 3; ++i) {
                NamedPipe rival(L"guarded");
                try {
                    rival.Open();
                    return "a rival took the name";
                } catch (ZT::SystemException& e) {
                    if (e.GetErrNum() != 231) {
                        return "rival failed with " + std::to_string(e.GetErrNum());
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Client second(L"guarded");
            if (second.Connect(1000) != 0) {
                return "no second connection";
            }
            second.Write("again", 5);
            if (!WaitFor([&] { return record.MessageCount() == 2; })) {
                return "the second message did not arrive";
            }
        }
        std::lock_guard<std::mutex> guard(record.lock);
        // Two workers: either may store its message first.
        const std::multiset<std::string> got(record.messages.begin(), record.messages.end());
        // A multiset ignores the order but still notices a message delivered twice.
        return got == std::multiset<std::string>{"first", "again"} ? "" : "wrong messages";
    });
    EXPECT_EQ("", failure);
}

TEST(LocalSocketServer, ASlowButProgressingClientArrivesWholeAtTheStop)
{
    PipeDir dir;
    Record record;
    std::unique_ptr<Server> server(new Server(L"progress", 1));
    server->Listen(&TakeMessage, &record);
    PartsSender sender;
    // Two pauses of 400 ms stretch the message over about 800 ms, so it is unfinished when the
    // stop begins.
    sender.parts = {"first half, ", "second half, ", "end"};
    sender.pause = std::chrono::milliseconds(400);
    {
        // Shows that the server listens and brings calls to 1, so that the second call can only be
        // the slow sender.
        Client probe(L"progress");
        ASSERT_TRUE(ConnectWhenReady(probe));
        probe.Write("p", 1);
    }
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 1; }));
    std::thread client([&] { sender.Run(L"progress"); });
    // The callback for the sender has begun, so the destruction below meets a message in the
    // middle of its transfer.
    ASSERT_TRUE(WaitFor([&] { return record.calls.load() == 2; }));
    const Clock::time_point start = Clock::now();
    server.reset();
    // The stop may use its grace time for a client that makes progress, but not much more than
    // that.
    EXPECT_LT(MillisecondsSince(start), static_cast<long long>(Server::kStopGraceMs) + 1000);
    client.join();
    EXPECT_EQ(0, sender.failure.load());
    // No wait here: the workers have ended with the server, so the message is stored by now or
    // lost.
    ASSERT_EQ(2u, record.MessageCount());
    EXPECT_EQ("first half, second half, end", record.messages[1]);
    EXPECT_EQ(109, record.errors[1]);
}

TEST(LocalSocketServer, AClientWhoseBytesWereAllReadIsNotToldItFailed)
{
    PipeDir dir;
    LateReader reader;
    reader.size = 3000;
    std::unique_ptr<Server> server(new Server(L"late", 1));
    server->Listen(&ReadLate, &reader);
    PartsSender sender;
    // One part of 3000 bytes, sent in a single Write that stays open until the callback has read
    // it.
    sender.parts = {std::string(reader.size, 'm')};
    std::thread client([&] { sender.Run(L"late"); });
    ASSERT_TRUE(WaitFor([&] { return reader.started.load(); }));
    server.reset(); // while the callback has not read yet
    client.join();
    EXPECT_TRUE(reader.readAll.load());
    // Everything was read, so the sender must get a success even though its Write was still
    // waiting when the stop began.
    EXPECT_EQ(0, sender.failure.load());
}

TEST(LocalSocketServer, IdleClientsNeverReachAWorkerAndAreDroppedAfterTheBound)
{
    PipeDir dir;
    Record record;
    std::unique_ptr<Server> server(new Server(L"idle", 2));
    server->Listen(&TakeMessage, &record);
    // Two clients connect and never write.
    NamedPipe silent1(L"idle");
    NamedPipe silent2(L"idle");
    ASSERT_TRUE(ConnectWhenReady(silent1));
    ASSERT_EQ(0, silent2.Connect(1000));
    // And one that writes only when half the bound has passed.
    std::unique_ptr<NamedPipe> late(new NamedPipe(L"idle"));
    ASSERT_EQ(0, late->Connect(1000));
    // Taken after the last of the three connections; the silent ones connected slightly earlier,
    // which is why the lower bound further down allows 100 ms less.
    const Clock::time_point connected = Clock::now();

    PartsSender sender;
    sender.parts = {"well behaved"};
    std::thread client([&] { sender.Run(L"idle"); });
    // The result is kept instead of asserted, because leaving the test with the thread unjoined
    // would end the process.
    const bool inTime =
        WaitFor([&] { return sender.done.load(); }, std::chrono::milliseconds(NamedPipe::kTransferLimitMs));
    // Done before the join, which might otherwise wait for a client that is never served.
    if (!inTime) {
        server.reset(); // lets the client go
    }
    client.join();
    ASSERT_TRUE(inTime) << "the well-behaved client was held";
    EXPECT_EQ(0, sender.failure.load());
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 1; }));
    // The late client has been silent for half the bound but not all of it, so it must still be
    // connected and get served.
    std::this_thread::sleep_until(connected + std::chrono::milliseconds(Server::kIdleLimitMs / 2));
    late->Write("late", 4);
    late.reset();
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == 2; }));

    // Dropped by the server after the bound, unseen by any callback.
    EXPECT_TRUE(IsClosedByServer(silent1));
    EXPECT_TRUE(IsClosedByServer(silent2));
    EXPECT_GE(MillisecondsSince(connected), static_cast<long long>(Server::kIdleLimitMs) - 100);
    // The two that wrote. The silent ones must be dropped without a callback.
    EXPECT_EQ(2, record.calls.load());
    std::lock_guard<std::mutex> guard(record.lock);
    EXPECT_EQ((std::multiset<std::string>{"well behaved", "late"}),
              std::multiset<std::string>(record.messages.begin(), record.messages.end()));
    EXPECT_EQ((std::vector<int>{109, 109}), record.errors);
}

TEST(LocalSocketServer, ACrowdOfIdleConnectionsHoldsNoWorker)
{
    PipeDir dir;
    Record record;
    Server server(L"crowd-idle", 4);
    server.Listen(&TakeMessage, &record);
    std::vector<std::unique_ptr<NamedPipe>> idle;
    // Twenty silent connections against four workers: if each took a worker, none would be left
    // for the clients that follow.
    for (int i = 0; i < 20; ++i) {
        idle.emplace_back(new NamedPipe(L"crowd-idle"));
        ASSERT_TRUE(ConnectWhenReady(*idle.back()));
    }
    constexpr int kGood = 5;
    std::vector<std::thread> threads;
    // Each thread writes its own int. A vector<bool> packs its values into shared words, which
    // threads may not write at the same time.
    std::vector<int> succeeded(kGood, 0);
    for (int i = 0; i < kGood; ++i) {
        threads.emplace_back([&, i] { succeeded[i] = SendOne(L"crowd-idle", MessageFor(i)) ? 1 : 0; });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // Every good client was confirmed: none waited for a worker held by a silent connection.
    EXPECT_EQ(std::vector<int>(kGood, 1), succeeded);
    // SendOne returns when the bytes are read, a little before the message is stored.
    ASSERT_TRUE(WaitFor([&] { return record.MessageCount() == kGood; }));
    std::set<std::string> seen;
    {
        std::lock_guard<std::mutex> guard(record.lock);
        seen.insert(record.messages.begin(), record.messages.end());
    }
    std::set<std::string> expected;
    for (int i = 0; i < kGood; ++i) {
        expected.insert(MessageFor(i));
    }
    EXPECT_EQ(expected, seen);
}

TEST(LocalSocketServer, ANegativeWaitTimeoutMeansTheDefault)
{
    PipeDir dir;
    Record record;
    Server server(L"negative", 1);
    // Set before Listen, so the threads start with this value.
    server.SetWaitTimeout(-5);
    server.Listen(&TakeMessage, &record);
    Client first(L"negative");
    // A full exchange first, which shows that the server works with this timeout and leaves the
    // listener idle for the measurement.
    ASSERT_TRUE(ConnectWhenReady(first));
    first.Write("x", 1);
    // An idle listener sleeps in its waits: a spinning one would burn the whole time.
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // A thread that spins would use about 0.6 s here; a sleeping one stays far below a third of
    // that.
    EXPECT_LT(CpuSeconds() - before, 0.2);
}

TEST(LocalSocketServer, ACallbackThatThrowsEndsOnlyItsClient)
{
    PipeDir dir;
    // In a child: an exception nobody catches would end the server's process.
    const std::string failure = testing_support::RunInChild([]() -> std::string {
        Record record;
        {
            // One worker: it has to survive every throw to serve the last client.
            Server server(L"throws", 1);
            server.Listen(&ReadFiveBytes, &record);
            // Sends part of a message and then nothing: the idle bound makes Read throw.
            NamedPipe idle(L"throws");
            if (!ConnectWhenReady(idle)) {
                return "the server never listened";
            }
            // Two of five bytes: enough to reach the worker and hold it in Read until the time
            // limit throws.
            idle.Write("id", 2);
            if (!WaitFor([&] { return record.calls.load() == 1; })) {
                return "the idle client was not handled";
            }
            {
                // Sends part of a message and goes away.
                NamedPipe vanished(L"throws");
                // Connecting works while the only worker is busy, as the connection just waits its
                // turn.
                if (vanished.Connect(1000) != 0) {
                    return "the vanishing client did not connect";
                }
                vanished.Write("va", 2);
            }
            Client thrower(L"throws");
            if (thrower.Connect(1000) != 0) {
                return "the throwing client did not connect";
            }
            thrower.Write("throw", 5);
            // Queued behind three clients whose callbacks throw, so it is served only if the
            // worker outlives each of them.
            Client next(L"throws");
            if (next.Connect(1000) != 0) {
                return "the last client did not connect";
            }
            next.Write("whole", 5);
            if (!WaitFor([&] { return record.MessageCount() == 1; })) {
                return "the last client was not served";
            }
            // One call for each client: idle, vanished, thrower and next. More would mean a client
            // was given to a callback again.
            if (record.calls.load() != 4) {
                return "calls: " + std::to_string(record.calls.load());
            }
            // The dropped clients were closed by the server.
            if (!IsClosedByServer(idle)) {
                return "the idle client is still connected";
            }
        }
        std::lock_guard<std::mutex> guard(record.lock);
        return record.messages == std::vector<std::string>{"whole"} ? "" : "wrong messages";
    });
    EXPECT_EQ("", failure);
}

TEST(LocalSocketServer, ACallbackThatThrowsAnythingEndsOnlyItsClient)
{
    PipeDir dir;
    // An int and a class without a base: a handler for std::exception would miss both.
    for (const char* thrown : {"int!!", "own!!"}) {
        // In a child: an exception nobody catches would end the server's process.
        const std::string failure =
            testing_support::RunInChildWithin(std::chrono::seconds(30), [thrown]() -> std::string {
                Record record;
                // One worker: it has to survive the throw to serve the next client.
                std::unique_ptr<Server> server(new Server(L"throws-any", 1));
                server->Listen(&ReadFiveBytes, &record);
                NamedPipe thrower(L"throws-any");
                if (!ConnectWhenReady(thrower)) {
                    return "the throwing client did not connect";
                }
                thrower.Write(thrown, 5);
                // With a single worker, a confirmed send proves that the worker came back from the
                // throw.
                if (!SendOne(L"throws-any", "whole")) {
                    return "the next client was not served";
                }
                if (!WaitFor([&] { return record.MessageCount() == 1; })) {
                    return "the next message did not arrive";
                }
                // The thrower was dropped: closed by the server and no longer
                // counted as running, so the stop does not wait for it.
                if (!IsClosedByServer(thrower)) {
                    return "the throwing client is still connected";
                }
                const Clock::time_point start = Clock::now();
                server.reset();
                // The stop waits for callbacks still running, so a client left in that count after
                // its throw would show up as a delay here.
                if (MillisecondsSince(start) >= 1000) {
                    return "the stop waited for the dropped client";
                }
                std::lock_guard<std::mutex> guard(record.lock);
                return record.messages == std::vector<std::string>{"whole"} ? "" : "wrong messages";
            });
        EXPECT_EQ("", failure) << thrown;
    }
}

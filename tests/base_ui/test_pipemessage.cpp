// CommonUtils::sendMessage and clientWriteToServer: the wire format, the names,
// the failures and the repeats. Pipes live in a temporary ZT_PIPE_DIR.
#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "base_ui/utils/commonutils.h"
#include "foundation/exception.h"
#include "foundation/localsocketclient.h"
#include "foundation/localsocketserver.h"
#include "platform/localpipe.h"
#include "testsupport.h"

using base_ui_test::LogLinesWith;

namespace {

// Every message a server received, one per connection.
struct Inbox
{
    // Guards messages, which the server's workers fill while the test reads them.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> messages;
    // Set this before Listen, because Receive reads it without taking the lock.
    bool read = true; // false: close each client at once without reading

    // The count is the total since the start, not the number of new messages, because nothing
    // removes any. False means 20 seconds passed. The lock is released on return, so callers take
    // it again before they read messages.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(20), [&] { return messages.size() >= count; });
    }
};

// The server calls this for each client, with the Inbox that was given to Listen as context. A
// message has no length or end mark of its own: it is whatever arrives until the sender closes.
bool Receive(ZT::LOCALSOCKET::NamedPipe* client, void* context)
{
    auto* inbox = static_cast<Inbox*>(context);
    std::string bytes;
    if (inbox->read) {
        char buffer[1024];
        try {
            // The loop has no other exit than the exception that Read throws at the end. A long
            // message comes in pieces of at most 1024 bytes, each appended with its real length.
            for (;;) {
                const std::uint32_t n = client->Read(buffer, sizeof buffer);
                bytes.append(buffer, n);
            }
        } catch (ZT::SystemException&) {
            // The sender closed: the message ends here.
        }
    }
    // Taken only after reading, so a slow client does not hold up another worker or the waiting
    // test.
    std::lock_guard<std::mutex> guard(inbox->lock);
    inbox->messages.push_back(bytes);
    inbox->arrived.notify_all();
    return true;
}

// The pipe may appear only after Listen has returned, and a send before that would fail as if
// there were no server. 2000 rounds of 5 ms wait at least 10 seconds.
bool WaitForPipe(const std::wstring& name)
{
    const std::string file = platform::PipeFolderPath() + "/" + platform::PipeFileName(name);
    struct stat info;
    for (int i = 0; i < 2000; ++i) {
        if (::stat(file.c_str(), &info) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A private pipe folder for the test, and a server on a name in it.
class PipeMessage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldPipeDir = qgetenv("ZT_PIPE_DIR");
        // Needed beside the saved value, because qgetenv returns an empty array both for an unset
        // variable and for an empty one, and TearDown must restore the right one.
        m_hadPipeDir = qEnvironmentVariableIsSet("ZT_PIPE_DIR");
        qputenv("ZT_PIPE_DIR", m_dir.filePath("pipes").toUtf8());
    }
    void TearDown() override
    {
        // The server goes first, while the variable still names the folder that holds its pipe and
        // the inbox its workers write to still exists.
        m_server.reset();
        if (m_hadPipeDir) {
            qputenv("ZT_PIPE_DIR", m_oldPipeDir);
        } else {
            qunsetenv("ZT_PIPE_DIR");
        }
    }

    void Serve(const std::wstring& name)
    {
        // ZT_PIPE_DIR must already be set, which SetUp has done. The 2 is the number of workers,
        // so two clients can be handled at the same time and their messages may be stored in
        // either order.
        m_server = std::make_unique<ZT::LocalSocket::Server>(name.c_str(), 2);
        m_server->Listen(&Receive, &m_inbox);
        ASSERT_TRUE(WaitForPipe(name));
    }

    QTemporaryDir m_dir;
    QByteArray m_oldPipeDir;
    bool m_hadPipeDir = false;
    Inbox m_inbox;
    std::unique_ptr<ZT::LocalSocket::Server> m_server;
};

// Low byte first: 0x4E2D becomes 2D 4E. Units must fit in 16 bits, so a character beyond them is
// given as its two surrogates.
std::string Utf16Le(std::initializer_list<unsigned> units)
{
    std::string bytes;
    for (unsigned unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

// Neither a byte-order mark nor a terminator is sent: "Hi" arrives as the four bytes 48 00 69 00,
// and an empty message as no bytes at all.
TEST_F(PipeMessage, ArrivesAsUtf16LeCodeUnitsByteForByte)
{
    Serve(L"kit-test");
    const struct
    {
        QString message;
        std::string bytes;
    } cases[] = {
        {"Hi", Utf16Le({'H', 'i'})},
        {QString::fromUtf8("\xE4\xB8\xAD\xF0\x9F\x98\x80"), Utf16Le({0x4E2D, 0xD83D, 0xDE00})}, // 中😀
        {QString(), std::string()},
        // Lone surrogates leave as the code units they are, not as U+FFFD.
        {QString(QChar(0xD800)), Utf16Le({0xD800})},
        {QString::fromUtf16(u"a\xDC01"
                            "b"),
         Utf16Le({'a', 0xDC01, 'b'})},
        {QString::fromUtf16(u"\xDE00\xD83D"), Utf16Le({0xDE00, 0xD83D})}, // a pair the wrong way round
        {QString::fromUtf16(u"\xD83D\xD83D\xDE00"), Utf16Le({0xD83D, 0xD83D, 0xDE00})},
        {QString(3000, QChar(0x0102)), std::string(6000, '\x01')}, // 02 01 in every pair
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(CommonUtils::sendMessage("kit-test", c.message), 0);
        // Waiting for the running total before the next send keeps the cases apart, so
        // messages.back() belongs to the current one.
        ASSERT_TRUE(m_inbox.WaitFor(++count));
        std::string expected = c.bytes;
        // Runs only for the message of 3000 characters. Its expected bytes start as 6000 times 01,
        // and every even position becomes 02, the low byte of 0x0102. At 6000 bytes it also takes
        // Receive several reads.
        for (std::size_t i = 0; c.message.size() == 3000 && i < expected.size(); i += 2) {
            expected[i] = '\x02';
        }
        std::lock_guard<std::mutex> guard(m_inbox.lock);
        EXPECT_EQ(m_inbox.messages.back(), expected) << c.message.left(10).toStdString();
    }
}

// The escaped second name is \\.\pipe\Kit-Server, the Windows form of a pipe name.
TEST_F(PipeMessage, NamesWithAndWithoutThePrefixReachTheSamePipe)
{
    Serve(L"Kit-Server");
    EXPECT_EQ(CommonUtils::sendMessage("Kit-Server", "a"), 0);
    EXPECT_EQ(CommonUtils::sendMessage("\\\\.\\pipe\\Kit-Server", "b"), 0);
    ASSERT_TRUE(m_inbox.WaitFor(2));
    // Two workers: either may store its message first.
    std::lock_guard<std::mutex> guard(m_inbox.lock);
    // A multiset ignores the order but still counts, so the same message arriving twice would be
    // noticed.
    const std::multiset<std::string> got(m_inbox.messages.begin(), m_inbox.messages.end());
    EXPECT_EQ(got, (std::multiset<std::string>{Utf16Le({'a'}), Utf16Le({'b'})}));
}

// The name has 4095 + 905 = 5000 characters. The server listens on the first 4095, so the message
// arrives only if the sender cuts at exactly that point.
TEST_F(PipeMessage, ALongNameIsCutTo4095Characters)
{
    const QString longName = QString(4095, 'n') + QString(905, 'x');
    Serve(longName.left(4095).toStdWString());
    EXPECT_EQ(CommonUtils::sendMessage(longName, "cut"), 0);
    ASSERT_TRUE(m_inbox.WaitFor(1));
    std::lock_guard<std::mutex> guard(m_inbox.lock);
    EXPECT_EQ(m_inbox.messages[0], Utf16Le({'c', 'u', 't'}));
}

TEST_F(PipeMessage, ASecondProcessReceivesTheSameBytes)
{
    QProcess receiver;
    receiver.start(BASE_UI_PIPE_RECEIVER, {"other-process"});
    ASSERT_TRUE(receiver.waitForStarted(10000));
    // The receiver must announce itself before the send, or there may be no pipe yet. It inherits
    // ZT_PIPE_DIR from this process and so uses the same folder.
    ASSERT_TRUE(receiver.waitForReadyRead(20000));
    ASSERT_EQ(receiver.readLine().trimmed(), QByteArray("ready"));

    const QString message = QString::fromUtf8("ok \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(CommonUtils::sendMessage("other-process", message), 0);
    ASSERT_TRUE(receiver.waitForFinished(20000));
    EXPECT_EQ(receiver.exitCode(), 0);
    // The receiver prints its bytes in hexadecimal: 0xE9 appears as e900, and the emoji as
    // 3dd800de.
    const QByteArray expected =
        QByteArray::fromStdString(Utf16Le({'o', 'k', ' ', 0xE9, 0xD83D, 0xDE00})).toHex();
    EXPECT_EQ(receiver.readAll().trimmed(), "bytes:" + expected);
}

// Log lines are checked in a process of the test's own.
TEST(PipeMessageFailures, NoServerWritesTheFailureLinesAndReturnsAtOnce)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QTemporaryDir dir;
    qputenv("ZT_PIPE_DIR", dir.filePath("pipes").toUtf8());
    // Connecting already fails, so the message never gets as far as clientWriteToServer, and the
    // last check expects no line from that method.
    EXPECT_EQ(CommonUtils::sendMessage("nobody-listens", "lost"), -1);
    const char* const method = "CommonUtils::sendMessage";
    EXPECT_EQ(LogLinesWith(method, "serverName:nobody-listens").size(), 1);
    const QStringList wait =
        LogLinesWith(method, "LOCALSOCKET::NamedPipe::Connect()#WaitNamedPipe fails., ErrNum:2");
    ASSERT_EQ(wait.size(), 1);
    EXPECT_TRUE(wait[0].contains("[ERROR]"));
    EXPECT_EQ(LogLinesWith(method, "Send_Message failed.").size(), 1);
    EXPECT_EQ(LogLinesWith("CommonUtils::clientWriteToServer", "").size(), 0);
}

// An empty message still opens a connection and counts as written: two sends give two success
// lines and two inbox entries, though only one of them carries text.
TEST(PipeMessageFailures, EmptyMessageAndSuccessLines)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QTemporaryDir dir;
    qputenv("ZT_PIPE_DIR", dir.filePath("pipes").toUtf8());
    // Declared before the server, so it is destroyed after it; the workers hold a pointer to it.
    Inbox inbox;
    ZT::LocalSocket::Server server(L"quiet", 1);
    server.Listen(&Receive, &inbox);
    ASSERT_TRUE(WaitForPipe(L"quiet"));
    EXPECT_EQ(CommonUtils::sendMessage("quiet", ""), 0);
    EXPECT_EQ(CommonUtils::sendMessage("quiet", "text"), 0);
    ASSERT_TRUE(inbox.WaitFor(2));
    const char* const method = "CommonUtils::clientWriteToServer";
    EXPECT_EQ(LogLinesWith(method, "[write_buffer]:text").size(), 1);
    EXPECT_EQ(LogLinesWith(method, "Write buffer success.").size(), 2);
    EXPECT_EQ(LogLinesWith(method, "Write buffer failed.").size(), 0);
}

// A server that drops the connection unread: bytes may have left, so the message is not sent again.
TEST(PipeMessageFailures, AFailedWriteAfterBytesLeftIsNotRepeated)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QTemporaryDir dir;
    qputenv("ZT_PIPE_DIR", dir.filePath("pipes").toUtf8());
    Inbox inbox;
    inbox.read = false;
    ZT::LocalSocket::Server server(L"rude", 1);
    server.Listen(&Receive, &inbox);
    ASSERT_TRUE(WaitForPipe(L"rude"));
    // 200000 characters are 400000 bytes, enough for the write to be cut short when the server
    // closes without reading.
    EXPECT_EQ(CommonUtils::sendMessage("rude", QString(200000, 'z')), -1);
    const char* const method = "CommonUtils::clientWriteToServer";
    EXPECT_EQ(LogLinesWith(method, "Write buffer failed.").size(), 1);
    EXPECT_EQ(LogLinesWith(method, "ErrNum:").size(), 1);
    ASSERT_TRUE(inbox.WaitFor(1));
    // WaitFor returns at the first connection. The pause gives a repeated send time to arrive and
    // be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> guard(inbox.lock);
    EXPECT_EQ(inbox.messages.size(), 1u) << "one connection only";
}

// A client that holds no connection has sent nothing: five attempts, each logged.
TEST(PipeMessageFailures, AnUnconnectedClientIsTriedFiveTimes)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    QTemporaryDir dir;
    qputenv("ZT_PIPE_DIR", dir.filePath("pipes").toUtf8());
    ZT::LocalSocket::Client client(L"never-connected");
    // Called directly with a client that never connected. All five attempts fail with error 6
    // before a byte is sent, which is why repeating is allowed here and not after a partial write.
    EXPECT_EQ(CommonUtils::clientWriteToServer(&client, L"text"), -1);
    const char* const method = "CommonUtils::clientWriteToServer";
    EXPECT_EQ(LogLinesWith(method, "#WriteFile fails., ErrNum:6").size(), 5);
    EXPECT_EQ(LogLinesWith(method, "Write buffer failed.").size(), 5);
    EXPECT_EQ(LogLinesWith(method, "Write buffer success.").size(), 0);
}

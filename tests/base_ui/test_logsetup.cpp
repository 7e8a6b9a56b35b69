// CommonUtils log set-up from the group Log of UiCommonSetting.ini, and the
// redirection of the standard streams. Both change process-wide state, so every
// scenario runs in a process of its own: a copy of this program in a temporary
// application folder, forked once per row.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTextCodec>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base_ui/utils/commonutils.h"
#include "foundation/logstream.h"
#include "support/child_process.h"
#include "testsupport.h"

using base_ui_test::ReadFile;
using base_ui_test::WriteFile;
using testing_support::RunInChild;

namespace {

// The tests delete and rewrite this file, so they call this only after RunInOwnProcess has
// returned false. Get_App_Dir then names the temporary application folder of the copied program.
QString AppSettings()
{
    return CommonUtils::Get_App_Dir() + "/UiCommonSetting.ini";
}

// The UTF-8 text of a log file, without its byte-order mark.
QString LogText(const QString& path)
{
    QByteArray bytes = ReadFile(path);
    // The mark is removed only at the very start. A first log file has none, while one opened by a
    // rotation does, so both kinds have to read as the same text.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    return QString::fromUtf8(bytes);
}

// Waits (bounded) until the log holds the text; asynchronous lines are flushed first.
bool WaitForLog(const QString& path, const QString& text)
{
    // 1000 rounds of 10 ms give up after at least 10 seconds. The file is read before the first
    // flush, so a line already on disk returns at once, and each later round flushes again for
    // lines queued meanwhile.
    for (int i = 0; i < 1000; ++i) {
        if (LogText(path).contains(text)) {
            return true;
        }
        ZT::LogStream::FlushAsync();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Joins the group as "key=value" pairs for comparison with one string. The expected strings have
// the keys in alphabetical order whatever their order in the file: Synch, Level, Size is expected
// as "Level=3,Size=10,Synch=1". A missing file or group gives an empty string.
QString Keys(const QString& file)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup("Log");
    QStringList pairs;
    for (const QString& key : settings.childKeys()) {
        pairs << key + "=" + settings.value(key).toString();
    }
    return pairs.join(",");
}

// Returns from the enclosing function, so it fits only code that returns std::string, such as the
// lambdas given to RunInChild. An EXPECT in a forked child would mark only the child's copy of the
// test, so the failure travels back as text, for example "mode [ZT::LogStream::GetAsync() ==
// row.async]". The text is built only on failure.
#define CHECK(condition, what)                                                                               \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            return std::string(what) + " [" #condition "]";                                                  \
        }                                                                                                    \
    } while (0)

// One start of the log: the settings it finds, the state expected inside the child, and the files
// expected once the child has ended.
struct Row
{
    const char* name;
    QByteArray settings; // the application folder's UiCommonSetting.ini; null: no file
    int level;           // expected log level
    // True for every row except those with Synch=1: both a missing Synch and Synch=0 mean
    // asynchronous.
    bool async;          // expected mode
    QString keysAfter;   // the group Log afterwards
    QStringList lines;   // log texts expected in "<row>/app.out"
};

} // namespace

// Work is split by where the result lives. The level and mode exist only in the child that called
// Set_Log_Name, so they are checked there; the settings and the log are files, so the parent reads
// them afterwards.
TEST(LogSetup, SettingsTable)
{
    // True means the scenario has been handed to a separate process and this one has nothing left
    // to do. The code below runs only where the call returns false.
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    // A missing Level or Size is written back as 5 or 10, a missing Synch is not. An unusable
    // Level stays in the file as it was: Level=-2 gives level 0, yet the file still says -2 and
    // the log line reports -2.
    const Row rows[] = {
        {"no group Log: defaults written back, Synch not",
         "[CommonSetting]\nLanguage=English\n",
         5,
         true,
         "Level=5,Size=10",
         {"<CommonUtils::Set_Log_Name> <line:", "Set log AsyncMode: 1", "Set log level: 5"}},
        {"no file at all", QByteArray(), 5, true, "Level=5,Size=10", {"Set log AsyncMode: 1"}},
        {"Synch=1 writes synchronously",
         "[Log]\nSynch=1\nLevel=3\nSize=10\n",
         3,
         false,
         "Level=3,Size=10,Synch=1",
         {"Set log AsyncMode: 0", "Set log level: 3"}},
        {"Synch=0",
         "[Log]\nSynch=0\nLevel=4\nSize=1\n",
         4,
         true,
         "Level=4,Size=1,Synch=0",
         {"Set log level: 4"}},
        {"Level below 0 is 0, logged unclamped first",
         "[Log]\nSynch=1\nLevel=-2\n",
         0,
         false,
         "Level=-2,Size=10,Synch=1",
         {"Set log level: -2"}},
        {"Level above 5 is 5", "[Log]\nLevel=8\n", 5, true, "Level=8,Size=10", {"Set log level: 8"}},
        {"a Level that is not a number reads as 0",
         "[Log]\nSynch=1\nLevel=abc\nSize=10\n",
         0,
         false,
         "Level=abc,Size=10,Synch=1",
         {"Set log level: 0"}},
    };
    int index = 0;
    for (const Row& row : rows) {
        // Each row logs into a folder of its own (row0, row1 and so on), so WaitForLog cannot find
        // a line that an earlier row wrote.
        const QString folder = QString("%1/row%2").arg(QDir::currentPath()).arg(index++);
        ASSERT_TRUE(QDir().mkpath(folder));
        // All rows share one settings file. Without the removal, the row without a file would find
        // the Level=5 and Size=10 that the first row wrote back, and would prove nothing about
        // defaults.
        QFile::remove(AppSettings());
        if (!row.settings.isNull()) {
            ASSERT_TRUE(WriteFile(AppSettings(), row.settings));
        }
        // The child starts with the parent's memory, so row and folder can be captured by
        // reference. What it changes in the log stream ends with it, and the next row starts again
        // from an unconfigured log.
        const std::string failure = RunInChild([&]() -> std::string {
            CommonUtils::Set_Log_Name(folder + "/app");
            CHECK(ZT::LogStream::GetLevel() == row.level,
                  "level " + std::to_string(ZT::LogStream::GetLevel()));
            CHECK(ZT::LogStream::GetAsync() == row.async, "mode");
            // Most rows log asynchronously, so the lines may reach the file after Set_Log_Name
            // returns; each one is therefore waited for. The name given was "app", and the log
            // adds ".out".
            for (const QString& line : row.lines) {
                CHECK(WaitForLog(folder + "/app.out", line), "log line " + line.toStdString());
            }
            return "";
        });
        EXPECT_EQ(failure, "") << row.name;
        EXPECT_EQ(Keys(AppSettings()), row.keysAfter) << row.name;
        const QByteArray log = ReadFile(folder + "/app.out");
        // Plain ASCII in UTF-16 has a zero byte in every character, so a single zero byte would
        // reveal the wrong encoding.
        EXPECT_FALSE(log.contains('\0')) << row.name << ": UTF-8, not UTF-16";
        // This looks at the raw bytes, not at LogText, which would hide a mark: with one, the file
        // would start with EF instead of "[".
        EXPECT_TRUE(log.startsWith("["))
            << row.name << ": the first line starts an empty file without a mark";
        // Only the first row has a Language entry. It shows that writing the defaults back adds to
        // the file and does not replace it.
        if (!row.settings.isNull() && row.settings.contains("Language")) {
            EXPECT_TRUE(ReadFile(AppSettings()).contains("Language=English")) << "other groups stay";
        }
    }
}

// Size x 1000000 bytes, computed in 64 bits: 0 rotates every size test, two copies
// are kept, 4295 MB is capped instead of wrapping to 32704 bytes, and a negative
// size is the default of 10 MB.
TEST(LogSetup, SizeLimitAndRotation)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    struct Case
    {
        // Kept as text because it is pasted into the settings file unchanged, sign included.
        const char* size;
        int lines;
        int lineLength;
        bool rotated;
    };
    // 4295 x 1000000 is 4295000000, which is 32704 more than 2^32; the 80000 characters written
    // would exceed a wrapped limit and rotate. The last two rows both write 22 x 600000 = 13200000
    // characters, more than 10 and 11 million, yet only the first expects a rotated file. A total
    // above the limit is thus not enough by itself, so line count and length must be changed
    // together.
    const Case cases[] = {
        {"0", 80, 10, true},
        {"4295", 80, 1000, false},
        {"-3", 22, 600000, true},
        {"11", 22, 600000, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString folder = QString("%1/size%2").arg(QDir::currentPath()).arg(index++);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Synch=1 puts each line into the file as it is logged, so the parent can inspect the
        // files without waiting. Level=3 must let the ZT_LOG_ERROR lines through, since they are
        // what fills the log.
        ASSERT_TRUE(WriteFile(AppSettings(), QByteArray("[Log]\nSynch=1\nLevel=3\nSize=") + c.size + "\n"));
        const QString base = folder + "/app";
        const std::string failure = RunInChild([&]() -> std::string {
            CommonUtils::Set_Log_Name(base);
            const std::string text(static_cast<std::size_t>(c.lineLength), 'x');
            for (int i = 0; i < c.lines; ++i) {
                ZT_LOG_ERROR("LogSetupTest") << text;
            }
            return "";
        });
        EXPECT_EQ(failure, "") << c.size;
        EXPECT_EQ(QFile::exists(base + ".out.1"), c.rotated) << "Size=" << c.size;
        // Holds for every size: however often the log rotates, no third copy may appear.
        EXPECT_FALSE(QFile::exists(base + ".out.3")) << "Size=" << c.size;
        // Only this row has to rotate at least twice within its 80 lines, which is what ".out.2"
        // needs.
        if (QString(c.size) == "0") {
            EXPECT_TRUE(QFile::exists(base + ".out.2")) << "two rotated copies";
            EXPECT_TRUE(ReadFile(base + ".out").startsWith("\xEF\xBB\xBF"))
                << "a new file gets the UTF-8 mark";
        }
    }
}

// Two folders compete: the application folder, whose file says Level=2 and Synch=1, and the log
// path's folder, which has no settings file. These values differ from the defaults 5 and
// asynchronous, so each check shows which folder was read.
TEST(LogSetup, LogPathChoosesFilesAndSettingsAndUpdateReadsTheAppFolder)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    const QString logs = QDir::currentPath() + "/logs";
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(WriteFile(AppSettings(), "[Log]\nSynch=1\nLevel=2\nSize=10\n"));
    const std::string failure = RunInChild([&]() -> std::string {
        // The log path must be set before Set_Log_Name. It then decides both the log file and the
        // settings folder, and the name passed next is not used.
        CommonUtils::setLogPath(logs + "/app");
        CommonUtils::Set_Log_Name(QDir::currentPath() + "/ignored");
        CHECK(ZT::LogStream::GetAsync(), "the log path's folder has no Synch: asynchronous");
        CHECK(ZT::LogStream::GetLevel() == 5, "the log path's folder has no Level");
        CHECK(WaitForLog(logs + "/app.out", "Set log level: 5"), "log in the log path");

        // Update_Log_ini reads the application folder, never the log path's folder.
        CommonUtils::Update_Log_ini();
        CHECK(ZT::LogStream::GetLevel() == 2, "level from the application folder");

        // Drops Level while the current level is 2, so the return to 5 in the next check can only
        // come from the update.
        CHECK(WriteFile(AppSettings(), "[Log]\nSynch=1\n"), "rewrite");
        CommonUtils::Update_Log_ini();
        CHECK(ZT::LogStream::GetLevel() == 5, "a missing Level updates to 5");
        CHECK(WaitForLog(logs + "/app.out", "update log level failed !"), "the failed update is logged");
        // Unlike Set_Log_Name, which stores missing defaults, the update leaves the file as it
        // found it.
        CHECK(Keys(AppSettings()) == "Synch=1", "nothing is written back by the update");

        CommonUtils::Set_Log_Level(9);
        CHECK(ZT::LogStream::GetLevel() == 5, "clamped");
        // The log line shows the size as requested, not the capped one.
        CommonUtils::Set_Log_Size(4295);
        CHECK(WaitForLog(logs + "/app.out", "Set log size: 4295MB"), "the size request is logged");
        return "";
    });
    EXPECT_EQ(failure, "");
    // The defaults were written where the settings were looked for, beside the log and not in the
    // application folder.
    EXPECT_EQ(Keys(logs + "/UiCommonSetting.ini"), "Level=5,Size=10");
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/ignored.out"));
}

namespace {

// Identifies the file behind a descriptor. Descriptor numbers stay 1 and 2 across a redirection,
// so only the file they refer to shows whether a stream was switched.
struct FileId
{
    dev_t device;
    ino_t inode;
};

// Expects an open descriptor. The test that closes streams therefore checks them with fcntl before
// it calls this.
FileId Identify(int fd)
{
    struct stat info;
    ::fstat(fd, &info);
    return {info.st_dev, info.st_ino};
}

// Both parts are needed, because an inode number is unique only within one device.
bool Same(const FileId& a, const FileId& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The digit groups may have any width. The two endings differ, as only the stdout line has a full
// stop, and the pattern accepts either; the test below therefore also checks which ending stands
// in which file.
const QRegularExpression
    kStartLine("^\\[\\d+-\\d+-\\d+ \\d+:\\d+:\\d+\\.\\d+\\]\\[\\d+:\\d+\\] (stdout start\\.|stderr start)$");

} // namespace

// Two child processes redirect to the same name. Had the second truncated the files, each would
// hold two lines instead of four.
TEST(RedirectStdOutErr, AppendsBothStreamsBehindATimeStampedStartLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("app");
    for (int run = 1; run <= 2; ++run) {
        const std::string failure = RunInChild([&]() -> std::string {
            CommonUtils::RedirectStdOutErr(name);
            std::printf("out %d\n", run);
            std::fprintf(stderr, "err %d\n", run);
            // Output to a file is buffered by the C library, so "out" could still be in memory
            // when the child ends. The C library does not hold back stderr in this way.
            std::fflush(stdout);
            return "";
        });
        ASSERT_EQ(failure, "");
    }
    const QStringList out = QString::fromUtf8(ReadFile(name + ".stdout")).split('\n', Qt::SkipEmptyParts);
    const QStringList err = QString::fromUtf8(ReadFile(name + ".stderr")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(out.size(), 4) << out.join('|').toStdString();
    ASSERT_EQ(err.size(), 4) << err.join('|').toStdString();
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(kStartLine.match(out[2 * run]).hasMatch()) << out[2 * run].toStdString();
        EXPECT_TRUE(out[2 * run].endsWith("] stdout start."));
        EXPECT_EQ(out[2 * run + 1], QString("out %1").arg(run + 1));
        EXPECT_TRUE(kStartLine.match(err[2 * run]).hasMatch()) << err[2 * run].toStdString();
        EXPECT_TRUE(err[2 * run].endsWith("] stderr start"));
        EXPECT_EQ(err[2 * run + 1], QString("err %1").arg(run + 1));
    }
}

// The order matters: the two calls that must change nothing come first and are compared with the
// streams' original files. Once "rel" has switched them, that comparison would fail.
TEST(RedirectStdOutErr, RelativeNamesEmptyNamesAndUnopenableTargets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string failure = RunInChild([&]() -> std::string {
        // Done in the child, so the parent keeps its own working directory. The name "rel" is then
        // resolved inside the temporary folder.
        CHECK(::chdir(dir.path().toUtf8().constData()) == 0, "chdir");
        const FileId out = Identify(1);
        const FileId err = Identify(2);

        CommonUtils::RedirectStdOutErr("");
        CHECK(Same(Identify(1), out) && Same(Identify(2), err), "an empty name changes nothing");

        // A folder that does not exist: the streams stay where they were.
        CommonUtils::RedirectStdOutErr(dir.filePath("missing/app"));
        CHECK(Same(Identify(1), out) && Same(Identify(2), err), "a target that cannot be opened");

        CommonUtils::RedirectStdOutErr("rel");
        CHECK(!Same(Identify(1), out) && !Same(Identify(2), err), "switched");
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(QFile::exists(dir.filePath("rel.stdout")));
    EXPECT_TRUE(QFile::exists(dir.filePath("rel.stderr")));
    EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

TEST(RedirectStdOutErr, StreamsThatWereClosedAtStart)
{
    // With the descriptor closed, the target file opens as that very descriptor:
    // it must stay open, survive exec and carry the stream's lines.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A newly opened file gets the lowest free descriptor. With 0 and 1 in use and 2 closed, the
    // first file opened lands on 2 even if it is meant for stdout; with both closed, the first one
    // lands on 1.
    const struct
    {
        const char* name;
        bool closeOut;
    } cases[] = {{"err_closed", false}, {"both_closed", true}};
    for (const auto& c : cases) {
        const QString name = dir.filePath(c.name);
        const std::string failure = RunInChild([&]() -> std::string {
            if (c.closeOut) {
                ::close(1);
            }
            ::close(2);
            CommonUtils::RedirectStdOutErr(name);
            // Zero means two things at once: the descriptor is open, as a closed one gives -1, and
            // its close-on-exec flag is not set.
            CHECK(::fcntl(1, F_GETFD) == 0, "stdout open and inherited");
            CHECK(::fcntl(2, F_GETFD) == 0, "stderr open and inherited");
            struct stat out, err;
            CHECK(::stat((name + ".stdout").toUtf8().constData(), &out) == 0, "stdout file");
            CHECK(::stat((name + ".stderr").toUtf8().constData(), &err) == 0, "stderr file");
            // Compares the descriptor with the file found by its path, which would reveal the two
            // streams being swapped or sharing one file.
            CHECK(Same(Identify(1), FileId{out.st_dev, out.st_ino}), "stdout goes to its file");
            CHECK(Same(Identify(2), FileId{err.st_dev, err.st_ino}), "stderr goes to its file");
            std::printf("out line\n");
            std::fprintf(stderr, "err line\n");
            std::fflush(stdout);
            return "";
        });
        ASSERT_EQ(failure, "") << c.name;
        const QStringList out = QString::fromUtf8(ReadFile(name + ".stdout")).split('\n', Qt::SkipEmptyParts);
        const QStringList err = QString::fromUtf8(ReadFile(name + ".stderr")).split('\n', Qt::SkipEmptyParts);
        // One start line and one printed line; a third would mean that a line of the other stream
        // ended up here.
        ASSERT_EQ(out.size(), 2) << c.name << ": " << out.join('|').toStdString();
        ASSERT_EQ(err.size(), 2) << c.name << ": " << err.join('|').toStdString();
        EXPECT_TRUE(out[0].endsWith("] stdout start."));
        EXPECT_EQ(out[1], "out line");
        EXPECT_TRUE(err[0].endsWith("] stderr start"));
        EXPECT_EQ(err[1], "err line");
    }
}

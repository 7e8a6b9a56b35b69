// CommonUtils: programs beside the host, the file manager, privileges and the
// restart, the machine, the session and the user name. Nothing is started:
// every start and query goes to a fake starter.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "base_ui/utils/commonutils.h"
#include "helpers/fakes.h"
#include "platform/privilege.h"
#include "testsupport.h"

using base_ui_test::FakeStarter;
using base_ui_test::FakeSystemSource;
using base_ui_test::LogLinesWith;
using base_ui_test::ScopedEnvironment;
using base_ui_test::ScopedStarter;
using base_ui_test::ScopedSystemSource;
using Strings = std::vector<std::string>;

namespace {

// Brings Qt strings into the form in which the fake starter records programs and arguments.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The exact busctl call that asks logind over the system bus whether the caller may reboot. It is
// a question only and restarts nothing; the timeout keeps a silent bus from holding the caller for
// more than five seconds.
const Strings kCanReboot = {"--system",
                            "--timeout=5",
                            "call",
                            "org.freedesktop.login1",
                            "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager",
                            "CanReboot"};

} // namespace

TEST(SystemUtils, RunCmdExeStartsAProgramBesideTheHost)
{
    ScopedStarter starter;
    // The test program itself serves as the program to start, since it is certain to exist beside
    // the host and so passes the check for a missing file.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Full of characters that a shell would split or expand. It has to arrive as one unchanged
    // argument.
    const QString argument = "--flag; rm -rf / $(x) 'q'";
    CommonUtils::Run_Cmd_Exe(self, argument);
    ASSERT_EQ(starter.fake->calls.size(), 1u);
    EXPECT_TRUE(starter.fake->calls[0].detached);
    EXPECT_EQ(starter.fake->calls[0].program, Utf8(CommonUtils::Get_App_Dir() + "/" + self));
    EXPECT_EQ(starter.fake->calls[0].arguments, Strings{Utf8(argument)}) << "one argument, as given";

    CommonUtils::Run_Cmd_Exe("no-such-program-beside-the-host", "x");
    // The count is still that of the first call, which shows that the second got no further than
    // the check for the file.
    EXPECT_EQ(starter.fake->calls.size(), 1u) << "a missing program is not started";
    EXPECT_FALSE(CommonUtils::Run_Exe("a", "b"));
}

// Adds what is missing step by step: first neither file exists, then only the tool, then both.
// Only the last step may reach the starter. The order matters, because each log check relies on
// the files made so far.
TEST(SystemUtils, ToolManagerNeedsToolAndTarget)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ScopedStarter starter;
    const QString app = CommonUtils::Get_App_Dir();
    const QString tool = app + "/ZiVizerAvavar.exe";
    const QString target = app + "/target.bin";
    const char* const method = "CommonUtils::Run_ToolManage_Cmd";

    CommonUtils::Run_ToolManage_Cmd("target.bin", "arg");
    EXPECT_EQ(LogLinesWith(method, "Path not exist." + tool).size(), 1) << "the tool is tested first";
    // No line for the target although it is missing too, so the method returns as soon as the tool
    // is not found.
    EXPECT_EQ(LogLinesWith(method, "Path not exist." + target).size(), 0);

    ASSERT_TRUE(base_ui_test::WriteFile(tool, "tool"));
    CommonUtils::Run_ToolManage_Cmd("target.bin", "arg");
    EXPECT_EQ(LogLinesWith(method, "Path not exist." + target).size(), 1);
    EXPECT_TRUE(starter.fake->calls.empty());

    ASSERT_TRUE(base_ui_test::WriteFile(target, "target"));
    CommonUtils::Run_ToolManage_Cmd("target.bin", "two words");
    ASSERT_EQ(starter.fake->calls.size(), 1u);
    EXPECT_TRUE(starter.fake->calls[0].detached);
    EXPECT_EQ(starter.fake->calls[0].program, Utf8(tool));
    // The tool gets the full path of the target as its first argument and the caller's text as the
    // second, not split at the space.
    EXPECT_EQ(starter.fake->calls[0].arguments, (Strings{Utf8(target), "two words"}));

    CommonUtils::Run_Cmd_Exe("missing.exe", "x");
    EXPECT_EQ(LogLinesWith("CommonUtils::Run_Cmd_Exe", "Path not exist." + app + "/missing.exe").size(), 1);
}

// openWinDir opens the directory that holds the given path, openWinPath the path itself. Both hand
// xdg-open a file URL, so a name can be taken neither for an option nor for a web address.
TEST(SystemUtils, FileManagerGetsAFileUrlAsOneArgument)
{
    if (base_ui_test::RunInOwnProcess()) {
        return;
    }
    ScopedStarter starter;
    const QString cwd = QDir::currentPath();
    struct Case
    {
        bool select; // openWinDir
        QString path;
        std::string url;
    };
    const Case cases[] = {
        {true, "/opt/Program Files/App/a b.txt", "file:///opt/Program%20Files/App"},
        {false, "/opt/Program Files/App", "file:///opt/Program%20Files/App"},
        {false, "/opt/dir/", "file:///opt/dir"},
        {true, "/", "file:///"},
        {false, "-rf", "file://" + Utf8(cwd) + "/-rf"},
        {false, "http://example.com/x", "file://" + Utf8(cwd) + "/http:/example.com/x"},
        {true, "/tmp/100%;$(x)`y`", "file:///tmp"},
        {false, "/tmp/100%;$(x)", "file:///tmp/100%25;$(x)"},
    };
    for (const Case& c : cases) {
        // Empties the record so that the first call is the one made by this case.
        starter.fake->calls.clear();
        const bool result = c.select ? CommonUtils::openWinDir(c.path) : CommonUtils::openWinPath(c.path);
        EXPECT_TRUE(result) << Utf8(c.path);
        ASSERT_EQ(starter.fake->calls.size(), 1u) << Utf8(c.path);
        EXPECT_TRUE(starter.fake->calls[0].detached);
        EXPECT_EQ(starter.fake->calls[0].program, "xdg-open");
        EXPECT_EQ(starter.fake->calls[0].arguments, Strings{c.url}) << Utf8(c.path);
    }
    EXPECT_EQ(LogLinesWith("CommonUtils::openWinDir", "posit path/opt/Program Files/App/a b.txt").size(), 1)
        << "the path is logged as given";

    starter.fake->calls.clear();
    EXPECT_FALSE(CommonUtils::openWinPath(""));
    EXPECT_FALSE(CommonUtils::openWinDir(""));
    EXPECT_TRUE(starter.fake->calls.empty());
    EXPECT_EQ(LogLinesWith("CommonUtils::openWinPath", "path is null").size(), 1);
    EXPECT_EQ(LogLinesWith("CommonUtils::openWinDir", "path is null").size(), 1);
    // The table has five rows for openWinPath, and each logs one line. A new row with select false
    // changes this number, and the call with "/opt" below has to stay after the count.
    EXPECT_EQ(LogLinesWith("CommonUtils::openWinPath", "posit path").size(), 5)
        << "no line for the empty path";

    // A file manager that cannot be started changes nothing of the result.
    starter.fake->startResult = false;
    EXPECT_TRUE(CommonUtils::openWinPath("/opt"));
}

// The machine name is matched exactly, case included: "X86_64" gives 0 just like an empty name. Of
// these rows only x86_64 and ia64 count as 64-bit for is64BitSystem.
TEST(SystemUtils, ArchitectureAndSixtyFourBitTest)
{
    const struct
    {
        const char* machine;
        int architecture;
        bool is64;
    } cases[] = {{"x86_64", 9, true}, {"ia64", 6, true}, {"aarch64", 12, false},
                 {"i686", 0, false},  {"", 0, false},    {"X86_64", 0, false}};
    for (const auto& c : cases) {
        auto source = std::make_shared<FakeSystemSource>();
        source->machine = c.machine;
        ScopedSystemSource installed(source);
        EXPECT_EQ(platform::NativeArchitecture(), c.architecture) << c.machine;
        EXPECT_EQ(CommonUtils::is64BitSystem(), c.is64) << c.machine;
    }
    // Only a marker that is not null; the test never reads through it.
    void* old = reinterpret_cast<void*>(1);
    EXPECT_TRUE(platform::DisableFsRedirection(&old));
    EXPECT_TRUE(platform::RevertFsRedirection(old));
}

// The text counts only if all of it is a number, apart from the line end: "17\n" gives "17" but
// "12abc" gives "0". The largest 32-bit value, 4294967295, also gives "0", while one less is
// accepted. The unreadable row carries a "5" to show that the text is then not used.
TEST(SystemUtils, SessionId)
{
    const struct
    {
        bool readable;
        const char* text;
        const char* expected;
    } cases[] = {
        {true, "3", "3"}, {true, "17\n", "17"}, {true, "4294967295", "0"}, {true, "4294967294", "4294967294"},
        {true, "", "0"},  {true, "-1", "0"},    {true, "12abc", "0"},      {true, "99999999999", "0"},
        {false, "5", "0"}};
    for (const auto& c : cases) {
        auto source = std::make_shared<FakeSystemSource>();
        source->sessionReadable = c.readable;
        source->sessionText = c.text;
        ScopedSystemSource installed(source);
        EXPECT_EQ(CommonUtils::getCurrentSessionId(), QString(c.expected)) << c.text;
    }
}

// Patterns are tried in a fixed order, USERNAME before USER.*, and for each only the first
// matching entry counts. With USER=a=b, USER_X=ok and DOMAINNAME=dn, the second equals sign rules
// out the first entry, USER_X is not tried, and the result is "dn". An empty value counts as
// found, so USERNAME= gives an empty name and not "unknown".
TEST(SystemUtils, UserNameSearchTable)
{
    const struct
    {
        const char* name;
        // The order of the entries is part of the case, since USER.* takes whichever match comes
        // first.
        Strings environment;
        const char* expected;
    } cases[] = {
        {"USERNAME first", {"USER=second", "USERNAME=first"}, "first"},
        {"empty USERNAME value", {"USERNAME=", "USER=other"}, ""},
        {"USER.* takes the first match",
         {"HOME=/h", "USERPROFILE=C:\\Users\\p", "USERDOMAIN=dom"},
         "C:\\Users\\p"},
        {"USER.* in environment order", {"USERDOMAIN=dom", "USERPROFILE=prof"}, "dom"},
        {"an equals sign in the value: next pattern", {"USERNAME=a=b", "HOSTNAME=host"}, "host"},
        {"only the first match of a pattern is tried", {"USER=a=b", "USER_X=ok", "DOMAINNAME=dn"}, "dn"},
        {"case-sensitive", {"username=lower", "User=mixed"}, "unknown"},
        {"matches the whole entry", {"MYUSER=x", "XUSERNAME=y"}, "unknown"},
        {"hostname", {"HOSTNAME=box"}, "box"},
        {"nothing", {}, "unknown"},
        {"root", {"USER=root"}, "root"},
    };
    for (const auto& c : cases) {
        // Stands in for the real environment, whose own USER would otherwise answer the rows that
        // expect "unknown".
        ScopedEnvironment environment(c.environment);
        EXPECT_EQ(CommonUtils::Get_User_Name(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Neither half is enough: a user called "root" without effective root rights is refused, and so is
// "admin" with them. The name has to match exactly, so "Root" and "root " with a space at the end
// fail.
TEST(SystemUtils, RootUserNeedsTheNameAndTheEffectiveUser)
{
    const struct
    {
        const char* user;
        bool effectiveRoot;
        bool expected;
    } cases[] = {{"root", true, true},  {"root", false, false}, {"Root", true, false},
                 {"ROOT", true, false}, {"admin", true, false}, {"root ", true, false}};
    for (const auto& c : cases) {
        // USERNAME is the first pattern of the name search, so this entry alone decides the name.
        ScopedEnvironment environment({std::string("USERNAME=") + c.user});
        auto source = std::make_shared<FakeSystemSource>();
        source->root = c.effectiveRoot;
        ScopedSystemSource installed(source);
        EXPECT_EQ(CommonUtils::IsRootUser(), c.expected) << c.user << " " << c.effectiveRoot;
    }
}

// Root holds the privilege without a question to logind. For others it is held only if busctl ends
// with 0 and its output says yes; "challenge", which means that the user would have to
// authenticate first, counts as not held.
TEST(SystemUtils, PrivilegeCheck)
{
    struct Case
    {
        const char* name;
        bool root;
        bool answers;       // busctl can be run
        // Busctl prints the type letter before the quoted value, so the answer is more than the
        // bare word.
        std::string answer; // its output
        int exitCode;
        bool held;
        // Whether busctl has to be asked at all, which is how the root row shows that it skips the
        // question.
        bool queried;
    };
    const Case cases[] = {
        {"root", true, false, "", 0, true, false},
        {"logind says yes", false, true, "s \"yes\"\n", 0, true, true},
        {"logind says challenge", false, true, "s \"challenge\"\n", 0, false, true},
        {"logind says no", false, true, "s \"no\"\n", 0, false, true},
        {"busctl fails", false, true, "s \"yes\"\n", 1, false, true},
        {"no busctl", false, false, "", 0, false, true},
    };
    // One token serves all the cases and the checks after the loop, so it is closed only at the
    // end.
    platform::TokenHandle token = nullptr;
    ASSERT_TRUE(platform::OpenProcessToken(&token));
    ASSERT_NE(token, nullptr);
    for (const Case& c : cases) {
        ScopedStarter starter;
        // Without an entry the fake has no answer for busctl, which plays the system where it
        // cannot be run.
        if (c.answers) {
            starter.fake->runAnswers["busctl"] = {c.answer, c.exitCode};
        }
        auto source = std::make_shared<FakeSystemSource>();
        source->root = c.root;
        ScopedSystemSource installed(source);
        EXPECT_EQ(CommonUtils::EnablePrivilege(token, L"SeShutdownPrivilege"), c.held) << c.name;
        if (c.queried) {
            ASSERT_EQ(starter.fake->calls.size(), 1u) << c.name;
            EXPECT_FALSE(starter.fake->calls[0].detached);
            EXPECT_EQ(starter.fake->calls[0].program, "busctl");
            EXPECT_EQ(starter.fake->calls[0].arguments, kCanReboot);
        } else {
            EXPECT_TRUE(starter.fake->calls.empty()) << c.name;
        }
    }
    auto source = std::make_shared<FakeSystemSource>();
    // With root in place the privilege itself would be granted, so the three refusals below come
    // from the arguments alone.
    source->root = true;
    ScopedSystemSource installed(source);
    EXPECT_FALSE(CommonUtils::EnablePrivilege(token, L"SeDebugPrivilege")) << "unknown to this system";
    EXPECT_FALSE(CommonUtils::EnablePrivilege(token, nullptr));
    EXPECT_FALSE(CommonUtils::EnablePrivilege(nullptr, L"SeShutdownPrivilege"));
    platform::CloseToken(token);
}

// The privilege is checked first, and without it systemctl is never called. The result is true
// only if systemctl ran and ended with 0: in the "refused" and "no systemctl" rows the request is
// made but the method returns false.
TEST(SystemUtils, RestartGoesThroughThePrivilegeAndTheStarter)
{
    struct Case
    {
        const char* name;
        bool root;
        bool systemctlRuns;
        int exitCode;
        bool expected;
        bool restartRequested;
    };
    const Case cases[] = {
        {"accepted", true, true, 0, true, true},
        {"refused", true, true, 1, false, true},
        {"no systemctl", true, false, 0, false, true},
        {"privilege not held", false, true, 0, false, false},
    };
    for (const Case& c : cases) {
        ScopedStarter starter;
        if (c.systemctlRuns) {
            starter.fake->runAnswers["systemctl"] = {"", c.exitCode};
        }
        // Logind says no in all the rows, so the root flag alone decides whether the privilege is
        // held.
        starter.fake->runAnswers["busctl"] = {"s \"no\"\n", 0};
        auto source = std::make_shared<FakeSystemSource>();
        source->root = c.root;
        ScopedSystemSource installed(source);
        EXPECT_EQ(CommonUtils::rebootSysterm(), c.expected) << c.name;
        bool requested = false;
        // Searches the calls instead of reading the first, because the row without root may have a
        // busctl query in the record.
        for (const FakeStarter::Call& call : starter.fake->calls) {
            EXPECT_FALSE(call.detached);
            if (call.program == "systemctl") {
                EXPECT_EQ(call.arguments, Strings{"reboot"}) << "never forced";
                requested = true;
            }
        }
        EXPECT_EQ(requested, c.restartRequested) << c.name;
    }
}

TEST(SystemUtils, BringToFrontRaisesOnlyOwnWindows)
{
    QWidget window;
    window.resize(50, 40);
    // Asking for the id makes Qt create the native window, so the window can be found by it
    // although it is still hidden.
    const WId id = window.winId();
    EXPECT_FALSE(window.isVisible());
    CommonUtils::bringToFront(id);
    EXPECT_TRUE(window.isVisible());

    QWidget other;
    // Ids that belong to neither window here. They have to be ignored without showing the hidden
    // one.
    CommonUtils::bringToFront(static_cast<WId>(0x7FFFFFF0));
    CommonUtils::bringToFront(0);
    EXPECT_FALSE(other.isVisible());
}

TEST(SystemUtils, SafeDeleteDefersTheDeletion)
{
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the
    // deletion.
    QPointer<QObject> object(new QObject());
    CommonUtils::SafeDelete(object.data());
    EXPECT_FALSE(object.isNull()) << "not before the event loop runs";
    // No event loop runs in the test, so the deferred deletion is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(object.isNull());
    CommonUtils::SafeDelete(nullptr);
}

// The real starter: exec with an argument list; nothing reaches a shell.
TEST(ProcessStarter, ArgumentsReachTheProgramUnchanged)
{
    platform::ProcessStarter starter;
    std::string output;
    // Starts at a value other than 0, so the check below proves that Run has filled it in.
    int exitCode = -1;
    // printf repeats its format for each further argument, so every pair of brackets holds exactly
    // one. A shell would have run $(id), split at the semicolon and expanded the star.
    ASSERT_TRUE(starter.Run("printf", {"[%s]", "a b", "$(id)", ";echo x", "*"}, &output, &exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(output, "[a b][$(id)][;echo x][*]");

    EXPECT_FALSE(starter.Run("no-such-program-xyz", {}, &output, &exitCode));
    // The whole text is taken as the name of one program, which does not exist, so the part after
    // the semicolon is not run.
    EXPECT_FALSE(starter.Run("/no/such/program; touch /tmp/x", {}, &output, &exitCode));
    EXPECT_FALSE(starter.StartDetached("no-such-program-xyz", {"a"}));
    EXPECT_FALSE(starter.StartDetached("", {}));

    // Run returns true because the program could be started; that it failed is told only by the
    // exit code.
    ASSERT_TRUE(starter.Run("false", {}, &output, &exitCode));
    EXPECT_EQ(exitCode, 1);
}

TEST(ProcessStarter, StartsDetached)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Spaces and shell characters in the name make this check the detached start for unchanged
    // arguments as well.
    const QString file = dir.filePath("made by a detached program; $(x)");
    platform::ProcessStarter starter;
    ASSERT_TRUE(starter.StartDetached("touch", {Utf8(file)}));
    // The program runs on its own; wait for its work with a generous bound.
    for (int i = 0; i < 500 && !QFileInfo::exists(file); ++i) {
        // Up to 500 waits of 10 milliseconds, about five seconds at most; the loop ends as soon as
        // the file is there.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(QFileInfo::exists(file));
}

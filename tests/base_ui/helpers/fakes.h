#pragma once
// Replacements for the machine-reading and program-starting services, and
// scenario runners for tests that need a process of their own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/environment.h"
#include "platform/starter.h"
#include "platform/sysinfo.h"

namespace base_ui_test {

// Records every request and starts nothing.
class FakeStarter : public platform::Starter
{
public:
    struct Call
    {
        bool detached;
        std::string program;
        std::vector<std::string> arguments;
    };

    bool StartDetached(const std::string& program, const std::vector<std::string>& arguments) override
    {
        calls.push_back({true, program, arguments});
        return startResult;
    }
    bool Run(const std::string& program, const std::vector<std::string>& arguments, std::string* output,
             int* exitCode) override
    {
        calls.push_back({false, program, arguments});
        const auto found = runAnswers.find(program);
        if (found == runAnswers.end()) {
            return false;
        }
        if (output) {
            *output = found->second.first;
        }
        if (exitCode) {
            *exitCode = found->second.second;
        }
        return true;
    }

    std::vector<Call> calls;
    bool startResult = true;
    // program -> (stdout, exit code); a program without an answer cannot be started.
    std::map<std::string, std::pair<std::string, int>> runAnswers;
};

class FakeSystemSource : public platform::SystemSource
{
public:
    std::string Machine() const override { return machine; }
    bool SessionIdFile(std::string* text) const override
    {
        if (!sessionReadable) {
            return false;
        }
        *text = sessionText;
        return true;
    }
    bool EffectiveUserIsRoot() const override { return root; }

    std::string machine = "x86_64";
    bool sessionReadable = true;
    std::string sessionText = "1\n";
    bool root = false;
};

class FakeEnvironment : public platform::EnvironmentSource
{
public:
    explicit FakeEnvironment(std::vector<std::string> list) : entries(std::move(list)) {}
    std::vector<std::string> Entries() const override { return entries; }
    std::vector<std::string> entries;
};

// Installs a fake for the scope of a test and puts the real service back after it.
class ScopedStarter
{
public:
    ScopedStarter() : fake(std::make_shared<FakeStarter>()) { platform::SetStarter(fake); }
    ~ScopedStarter() { platform::SetStarter(nullptr); }
    std::shared_ptr<FakeStarter> fake;
};

class ScopedSystemSource
{
public:
    explicit ScopedSystemSource(std::shared_ptr<FakeSystemSource> source)
    {
        platform::SetSystemSource(source);
    }
    ~ScopedSystemSource() { platform::SetSystemSource(nullptr); }
};

class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::vector<std::string> entries)
    {
        platform::SetEnvironmentSource(std::make_shared<FakeEnvironment>(std::move(entries)));
    }
    ~ScopedEnvironment() { platform::SetEnvironmentSource(nullptr); }
};

// Runs the current test again in a copy of this program at "<tmp>/<appFolder>"
// (working folder "<tmp>/work"), so that its application folder, log and
// process-wide state are its own. True in the parent (which only checks the
// child), false in the child (which runs the body). The child finds <tmp> in
// BASE_UI_TEST_ROOT.
inline bool RunInAppFolder(const QString& appFolder)
{
    if (qEnvironmentVariableIsSet("BASE_UI_TEST_CHILD")) {
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("%1.%2").arg(info->test_suite_name(), info->name());

    QTemporaryDir root;
    EXPECT_TRUE(root.isValid());
    EXPECT_TRUE(QDir(root.path()).mkpath(appFolder));
    EXPECT_TRUE(QDir(root.path()).mkpath("work"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = root.path() + "/" + appFolder + "/" + QFileInfo(self).fileName();
    EXPECT_TRUE(QFile::copy(self, copy)) << self.toStdString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BASE_UI_TEST_CHILD", "1");
    env.insert("BASE_UI_TEST_ROOT", root.path());
    env.insert("LC_ALL", "C.UTF-8");
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(root.path() + "/work");
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {"--gtest_filter=" + filter});
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_TRUE(finished) << "child did not finish: " << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return true;
}

inline QString ChildRoot()
{
    return qEnvironmentVariable("BASE_UI_TEST_ROOT");
}

// Runs scenario in a forked child; returns what it returned ("" for success),
// or why it died. For scenarios that change process-wide streams or logging.
inline std::string RunForked(const std::function<std::string()>& scenario)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "fork failed";
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string result;
        try {
            result = scenario();
        } catch (...) {
            result = "scenario threw";
        }
        std::size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::write(fds[1], result.data() + done, result.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child died: " + text;
    }
    return text;
}

} // namespace base_ui_test

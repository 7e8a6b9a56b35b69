#pragma once
// Runs a test body as a user that permissions apply to. As root (CI), the
// current test alone runs again in this program, started through setpriv as
// nobody; without setpriv the test is skipped with the reason.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

inline void RunUnprivileged(const std::function<void()>& body)
{
    const bool child = qEnvironmentVariableIsSet("FOLVANE_UNPRIVILEGED_CHILD");
    if (geteuid() != 0) {
        body();
        return;
    }
    if (child) {
        FAIL() << "setpriv left the child running as root";
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "running as root, which reads every folder, and setpriv is missing";
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FOLVANE_UNPRIVILEGED_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(setpriv,
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(process.waitForFinished(120000)) << "the unprivileged run did not end";
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

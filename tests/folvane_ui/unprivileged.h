#pragma once
// Runs a test body as a user that permissions apply to. As root (CI), the
// current test alone runs again in this program, started through setpriv as
// nobody; without setpriv the test is skipped with the reason.
//
// The checkout may be readable to root alone (a clone under root's home), so the
// child takes nothing from it: it runs a copy of this program (a hard link where
// it can) in a folder of its own, where it also writes its log (the log lives
// beside the program), with copies of the sanitizers' suppression files.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace unprivileged_detail {

constexpr uid_t kNobody = 65534;

// Points every "suppressions=" of a sanitizer's option list at a copy in folder;
// false when a named file cannot be copied.
inline bool CopySuppressions(QProcessEnvironment* env, const QString& variable, const QString& folder)
{
    if (!env->contains(variable))
        return true;
    QStringList options = env->value(variable).split(QLatin1Char(':'));
    for (QString& option : options) {
        const QString key = QStringLiteral("suppressions=");
        if (!option.startsWith(key))
            continue;
        const QString copy = folder + QLatin1Char('/') + variable + QLatin1Char('-') +
                             QFileInfo(option.mid(key.size())).fileName();
        if (!QFile::copy(option.mid(key.size()), copy))
            return false;
        option = key + copy;
    }
    env->insert(variable, options.join(QLatin1Char(':')));
    return true;
}

// This program inside folder, hard-linked when it can be, else copied; empty on failure.
inline QString PlaceProgram(const QString& folder)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString placed = folder + QLatin1Char('/') + QFileInfo(program).fileName();
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(placed).constData()) == 0 ||
        QFile::copy(program, placed))
        return placed;
    return QString();
}

} // namespace unprivileged_detail

inline void RunUnprivileged(const std::function<void()>& body)
{
    using namespace unprivileged_detail;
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
    QTemporaryDir folder(QStringLiteral("/tmp/folvane-unprivileged-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), kNobody, kNobody), 0);
    const QString program = PlaceProgram(folder.path());
    ASSERT_FALSE(program.isEmpty()) << "cannot place this program in " << folder.path().toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        ASSERT_TRUE(CopySuppressions(&env, QString::fromLatin1(variable), folder.path()))
            << "cannot copy the suppressions named in " << variable;
    }
    env.insert(QStringLiteral("FOLVANE_UNPRIVILEGED_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));

    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(setpriv,
                  {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                   QStringLiteral("--clear-groups"), program, filter});
    ASSERT_TRUE(process.waitForFinished(120000)) << "the unprivileged run did not end";
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // The log writer's line for a line it could not write.
    EXPECT_FALSE(output.contains(QStringLiteral("Log::WriteOutLog"))) << output.toStdString();
}

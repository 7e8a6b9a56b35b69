#pragma once
// Helpers shared by the UI kit's tests.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

namespace base_ui_test {

inline bool IsChildProcess()
{
    return qEnvironmentVariableIsSet("BASE_UI_TEST_CHILD");
}

namespace detail {

// Runs the current test again in a copy of this program at "<root>/<appFolder>"
// (working folder "<root>/work") with env, and checks that it passed.
inline void RunTestInCopy(const QTemporaryDir& root, const QString& appFolder, QProcessEnvironment env)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("%1.%2").arg(info->test_suite_name(), info->name());

    EXPECT_TRUE(root.isValid());
    EXPECT_TRUE(QDir(root.path()).mkpath(appFolder));
    EXPECT_TRUE(QDir(root.path()).mkpath("work"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString copy = root.path() + "/" + appFolder + "/" + QFileInfo(self).fileName();
    EXPECT_TRUE(QFile::copy(self, copy)) << self.toStdString();
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess child;
    env.insert("BASE_UI_TEST_CHILD", "1");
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
}

} // namespace detail

// Runs the current test again in a copy of this program placed in a fresh
// temporary folder ("<tmp>/app", working folder "<tmp>/work"), so that its
// application folder, log file, current folder and process-wide tables are its own.
// Returns true in the parent, which then only checks the child's outcome;
// returns false in the child, which runs the test body.
//   TEST(Suite, Name) { if (base_ui_test::RunInOwnProcess()) return; ...body... }
inline bool RunInOwnProcess()
{
    if (IsChildProcess()) {
        return false;
    }
    QTemporaryDir root;
    detail::RunTestInCopy(root, "app", QProcessEnvironment::systemEnvironment());
    return true;
}

// As RunInOwnProcess, with the copy at "<tmp>/<appFolder>" and LC_ALL=C.UTF-8.
// The child finds <tmp> in BASE_UI_TEST_ROOT (see ChildRoot).
inline bool RunInAppFolder(const QString& appFolder)
{
    if (IsChildProcess()) {
        return false;
    }
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BASE_UI_TEST_ROOT", root.path());
    env.insert("LC_ALL", "C.UTF-8");
    detail::RunTestInCopy(root, appFolder, env);
    return true;
}

inline QString ChildRoot()
{
    return qEnvironmentVariable("BASE_UI_TEST_ROOT");
}

// Folder of the product-text resource bundles built with the tests.
inline QString RccPath(const QString& bundle)
{
    return QString(BASE_UI_TEST_RCC_DIR) + "/" + bundle + ".rcc";
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// The lines of the synchronous log ("Log.out" beside the executable, UTF-16LE).
inline QStringList ReadLogLines()
{
    const QByteArray bytes = ReadFile(QCoreApplication::applicationDirPath() + "/Log.out");
    QString text = QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text.split("\r\n", Qt::SkipEmptyParts);
}

// The log lines of one method that contain the given text.
inline QStringList LogLinesWith(const QString& method, const QString& text)
{
    QStringList found;
    for (const QString& line : ReadLogLines()) {
        if (line.contains("<" + method + ">") && line.contains(text)) {
            found << line;
        }
    }
    return found;
}

} // namespace base_ui_test

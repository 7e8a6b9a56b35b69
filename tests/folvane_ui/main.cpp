// Test main: one QApplication for the whole run, on the offscreen platform,
// with home, runtime folder, Computer and registry pointed into a private
// temporary folder so no test sees the machine's own.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

void setPath(const char* name, const QString& path)
{
    QDir().mkpath(path);
    qputenv(name, QFile::encodeName(path));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_ALL", "C.UTF-8");

    // Static, so that it is removed also when a scenario ends its process with exit().
    static QTemporaryDir root(QDir::tempPath() + "/folvane-ui-tests-XXXXXX");
    if (!root.isValid())
        return 2;
    const QString base = root.path();
    setPath("HOME", base + "/home");
    setPath("XDG_CONFIG_HOME", base + "/home/.config");
    setPath("XDG_DATA_HOME", base + "/home/.local/share");
    setPath("XDG_CACHE_HOME", base + "/home/.cache");
    setPath("XDG_RUNTIME_DIR", base + "/runtime");
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty Computer and an empty registry unless a test describes its own.
    QFile computer(base + "/computer.txt");
    computer.open(QIODevice::WriteOnly);
    computer.close();
    qputenv("ZT_SHELL_COMPUTER", QFile::encodeName(computer.fileName()));
    qputenv("ZT_REGISTRY", QFile::encodeName(base + "/registry.ini"));

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

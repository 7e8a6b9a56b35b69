// Test program of the UI kit: the QApplication lives for the whole run.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the CTest environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::string runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char pattern[] = "/tmp/base_ui_tests-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            runtimeDir = pattern;
            chmod(pattern, 0700);
            qputenv("XDG_RUNTIME_DIR", QByteArray(pattern));
        }
    }

    ::testing::InitGoogleTest(&argc, argv);
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (!runtimeDir.empty()) {
        QDir(QString::fromStdString(runtimeDir)).removeRecursively();
    }
    return rc;
}

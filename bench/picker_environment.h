#pragma once
// The private world of a picker benchmark: Computer holds one folder "Data",
// home and runtime folder live in the benchmark's temporary folder.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace bench_support {

// Makes <root>/data, home and runtime, describes Computer and sets the variables.
inline void PreparePickerEnvironment(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile computer(root + QStringLiteral("/computer.txt"));
    computer.open(QIODevice::WriteOnly);
    computer.write("Data\t" + QFile::encodeName(root) + "/data\n");
    computer.close();
    qputenv("ZT_SHELL_COMPUTER", QFile::encodeName(computer.fileName()));
    qputenv("ZT_REGISTRY", QFile::encodeName(root + QStringLiteral("/registry.ini")));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
}

// A benchmark's temporary folder with that world in it, on the offscreen platform
// unless another is asked for. Made before the QApplication.
class PickerWorld
{
public:
    explicit PickerWorld(const QString& name)
        : m_dir(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"))
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (m_dir.isValid()) {
            PreparePickerEnvironment(m_dir.path());
        }
    }
    bool isValid() const { return m_dir.isValid(); }
    QTemporaryDir* dir() { return &m_dir; }

private:
    QTemporaryDir m_dir;
};

} // namespace bench_support

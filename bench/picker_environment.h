#pragma once
// The private world of a picker benchmark: Computer holds one folder "Data",
// home and runtime folder live in the benchmark's temporary folder.
#include <QDir>
#include <QFile>
#include <QString>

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

} // namespace bench_support

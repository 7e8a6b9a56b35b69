// What the registry file costs when the dialog builds its root level: a file of
// 1,000 or 5,000 keys (profiles, each with its Network key, three mapped drives
// and their Explorer labels), beside the same build over an empty registry.
// Every iteration sees a changed file, so it parses the file once, as a new
// dialog after an edit does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>

#include "picker_environment.h"
#include "platform/registry.h"
#include "support/folvanewidgetprobe.h"

namespace {

QTemporaryDir* g_root = nullptr;
constexpr int kKeysPerProfile = 8; // profile, Network, 3 drives, 3 labels

QString registryFile(int keys)
{
    return g_root->path() + QStringLiteral("/registry-%1.ini").arg(keys);
}

void writeRegistry(int keys)
{
    QFile file(registryFile(keys));
    file.open(QIODevice::WriteOnly);
    const char* const letters[] = {"X", "Y", "Z"};
    for (int p = 0; p < keys / kKeysPerProfile; ++p) {
        const QByteArray profile = "S-1-5-21-" + QByteArray::number(p);
        file.write("[HKEY_USERS\\" + profile + "]\nName=profile\n");
        for (const char* letter : letters) {
            const QByteArray share = "\\\\srv" + QByteArray::number(p) + "\\" + letter;
            file.write("[HKEY_USERS\\" + profile + "\\Network\\" + letter + "]\nRemotePath=" + share + "\n");
            file.write("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                       "MountPoints2\\##srv" +
                       QByteArray::number(p) + "#" + letter + "]\n_LabelFromReg=Share " + letter + "\n");
        }
    }
}

// A new version of the file, as after an edit: the next open parses it again.
void touch(const QString& path)
{
    static long tick = 0;
    const struct timespec times[2] = {{1000000 + ++tick, 0}, {1000000 + tick, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void BuildRoots(benchmark::State& state)
{
    const int keys = static_cast<int>(state.range(0));
    const QString file = keys > 0 ? registryFile(keys) : g_root->path() + QStringLiteral("/none.ini");
    if (keys > 0) {
        writeRegistry(keys);
    }
    qputenv("ZT_REGISTRY", QFile::encodeName(file));
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(file);
        CFolvaneWidget dialog(1, CHECK_ALL);
        CFolvaneWidgetProbe probe(dialog);
        state.ResumeTiming();
        probe.initRoots();
        rows = probe.visibleNodes().size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BuildRoots)->Arg(0)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench_support::PickerWorld world(QStringLiteral("folvane-registry-bench"));
    if (!world.isValid()) {
        return 2;
    }
    g_root = world.dir();

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

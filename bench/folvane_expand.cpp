// What expanding a folder costs, beside a floor measured in the same run:
// folders of 1,000, 10,000 and 100,000 files against a bare
// QDir::entryInfoList of the same folder with the same filters and order, and
// a folder of 10,000 empty sub-folders against that listing plus one
// emptiness listing per sub-folder. Also the second expansion of an unchanged
// folder (a refresh), and checking and unchecking a folder whose 100,000
// descendants are shown, and "Show hidden items" with 200,000 file rows or
// 20,000 folder rows shown. Times are wall-clock: large folders load on the
// loader thread.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/folvanelisting.h"
#include "picker_environment.h"
#include "support/treeprobe.h"

namespace {

QTemporaryDir* g_root = nullptr;

QString folderOf(const std::string& kind, int count)
{
    return g_root->path() + QStringLiteral("/data/%1-%2").arg(QString::fromStdString(kind)).arg(count);
}

// Made once per run: n files, or n empty sub-folders.
QString makeFolder(const std::string& kind, int count)
{
    const QString path = folderOf(kind, count);
    if (QFileInfo::exists(path)) {
        return path;
    }
    QDir().mkpath(path);
    const QByteArray base = QFile::encodeName(path);
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + "/" + QByteArray::number(i).rightJustified(6, '0') + "-entry";
        if (kind == "files") {
            const int fd = ::open((name + ".txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        } else {
            ::mkdir(name.constData(), 0755);
        }
    }
    return path;
}

// A dialog whose Data drive holds the folder, expanded down to the folder's row.
struct Picker
{
    Picker() : dialog(1, CHECK_ALL), probe(dialog)
    {
        probe.initRoots();
        probe.openOrClose(true, probe.rowOf(g_root->path() + QStringLiteral("/data")));
    }
    TreeNode* row(const QString& path) { return probe.rowNode(path); }
    void expand(const QString& path)
    {
        probe.openOrClose(true, probe.rowOf(path));
        probe.waitLoaded(600000);
    }
    void collapse(const QString& path) { probe.openOrClose(false, probe.rowOf(path)); }
    // Back to never listed, so that the next expansion is a first listing.
    void forget(const QString& path)
    {
        collapse(path);
        TreeNode* node = row(path);
        node->bLoaded = false;
        node->pRecord->bLoaded = false;
        node->pRecord->pChildren.reset();
        node->pRecord->pEntries.reset();
    }

    CFolvaneWidget dialog;
    CFolvaneTreeProbe probe;
};

void Expand(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    Picker picker;
    for (auto _ : state) {
        picker.expand(path);
        state.PauseTiming();
        benchmark::DoNotOptimize(picker.probe.rows().size());
        picker.forget(path);
        state.ResumeTiming();
    }
    state.counters["entries"] = count;
}

void Floor(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    for (auto _ : state) {
        QFileInfoList listing;
        folvane::listFolder(path, 1, &listing);
        if (kind == "dirs") {
            // One emptiness listing per sub-folder, as bare as the picker's.
            for (const QFileInfo& entry : listing) {
                QDirIterator it(entry.filePath(), QDir::Dirs | QDir::Files);
                int n = 0;
                while (it.hasNext()) {
                    it.next();
                    ++n;
                }
                benchmark::DoNotOptimize(n);
            }
        }
        benchmark::DoNotOptimize(listing.size());
    }
    state.counters["entries"] = count;
}

void ExpandFiles(benchmark::State& state)
{
    Expand(state, "files");
}
void FloorFiles(benchmark::State& state)
{
    Floor(state, "files");
}
void ExpandDirs(benchmark::State& state)
{
    Expand(state, "dirs");
}
void FloorDirs(benchmark::State& state)
{
    Floor(state, "dirs");
}

// The second expansion of an unchanged folder: one comparison listing, nodes from the records.
void RefreshFiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder("files", count);
    Picker picker;
    picker.expand(path);
    for (auto _ : state) {
        state.PauseTiming();
        picker.collapse(path);
        state.ResumeTiming();
        picker.expand(path);
    }
    state.counters["entries"] = count;
}

// Checking and then unchecking a folder whose descendants are all shown.
void CheckUncheck(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder("files", count);
    Picker picker;
    picker.expand(path);
    const int row = picker.probe.rowOf(path);
    for (auto _ : state) {
        picker.probe.setItemState(true, row);
        picker.probe.setItemState(false, row);
    }
    state.counters["entries"] = count;
}

// "Show hidden items" turned on and off again with a folder of that many files,
// or sub-folders (one emptiness listing each), shown.
void ShowHidden(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    Picker picker;
    picker.expand(path);
    for (auto _ : state) {
        picker.probe.showHidden(true);
        picker.probe.showHidden(false);
    }
    state.counters["rows"] = static_cast<double>(picker.probe.rows().size());
}
void ShowHiddenFiles(benchmark::State& state)
{
    ShowHidden(state, "files");
}
void ShowHiddenDirs(benchmark::State& state)
{
    ShowHidden(state, "dirs");
}

BENCHMARK(ExpandFiles)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorFiles)->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandDirs)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FloorDirs)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshFiles)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CheckUncheck)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowHiddenFiles)->Arg(200000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowHiddenDirs)->Arg(20000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps each run's time, to set every expansion beside its floor at the end.
class FloorReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of repetitions when there are any, else the single run.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && medians.count(name) == 0) {
                times[name] = run.GetAdjustedRealTime();
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

} // namespace

int main(int argc, char** argv)
{
    bench_support::PickerWorld world(QStringLiteral("folvane-expand-bench"));
    if (!world.isValid()) {
        return 2;
    }
    g_root = world.dir();

    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    bool within = true;
    const auto compare = [&](const std::string& what, const std::string& expand, const std::string& floor) {
        const auto e = reporter.times.find(expand);
        const auto f = reporter.times.find(floor);
        if (e == reporter.times.end() || f == reporter.times.end() || f->second <= 0) {
            return;
        }
        const double ratio = e->second / f->second;
        within = within && ratio <= 2.0;
        std::printf("%-28s %10.2f ms, floor %10.2f ms, ratio %.2f (aim 2)\n", what.c_str(), e->second,
                    f->second, ratio);
    };
    for (const int n : {1000, 10000, 100000}) {
        const std::string arg = "/" + std::to_string(n) + "/real_time";
        compare(std::to_string(n) + " files", "ExpandFiles" + arg, "FloorFiles" + arg);
    }
    compare("10000 empty sub-folders", "ExpandDirs/10000/real_time", "FloorDirs/10000/real_time");
    if (!within) {
        std::printf("above the aim of twice the floor\n");
    }
    benchmark::Shutdown();
    return 0;
}

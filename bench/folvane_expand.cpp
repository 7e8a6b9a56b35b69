// What expanding a folder costs, beside a floor measured in the same run:
// folders of 1,000 to 1,000,000 files and of 20,000 and 200,000 empty
// sub-folders against a bare readdir + one fstatat per entry + sort of the
// names (and one first-entry read per sub-folder), single-threaded, and
// against QFileSystemModel + QTreeView expanding the same folder. Also the
// second expansion of an unchanged folder (a refresh), "Show hidden items"
// with 200,000 folder rows shown, checking a folder of 100,000 rows, and the
// heap taken per listed entry beside QFileSystemModel's; the changed refresh
// against the first listing; a folder whose sub-folder holds a million entries
// that are not shown, expanded and with "Show hidden items"; the dialog's
// opening with a Desktop of a million hidden files. Every case that
// runs the dialog also reports its longest stretch on the GUI thread
// (gui_max_ms): large folders load on the loader thread. Times are
// wall-clock. Fixtures go to TMPDIR (a tmpfs such as /dev/shm keeps the disk
// out of the figures).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "folvane_ui/cfolvaneinterface.h"
#include "picker_environment.h"
#include "support/treeprobe.h"

namespace {

QTemporaryDir* g_root = nullptr;

QString folderOf(const std::string& kind, int count)
{
    return g_root->path() + QStringLiteral("/data/%1-%2").arg(QString::fromStdString(kind)).arg(count);
}

// n files, n hidden files or n empty sub-folders into path.
void fillFolder(const QString& path, const std::string& kind, int count)
{
    QDir().mkpath(path);
    const QByteArray base = QFile::encodeName(path) + (kind == "hidden" ? "/." : "/");
    for (int i = 0; i < count; ++i) {
        const QByteArray name = base + QByteArray::number(i).rightJustified(7, '0') + "-entry";
        if (kind == "dirs") {
            ::mkdir(name.constData(), 0755);
            continue;
        }
        const int fd = ::open((name + ".txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Made once per run: n files, or n empty sub-folders.
QString makeFolder(const std::string& kind, int count)
{
    const QString path = folderOf(kind, count);
    if (!QFileInfo::exists(path)) {
        fillFolder(path, kind == "dirs" ? kind : "files", count);
    }
    return path;
}

// Made once per run: a folder of two sub-folders, "heavy" with n entries of the
// kind (hidden files, or files) and "small" with one file.
QString makeHolder(const std::string& kind, int count)
{
    const QString path = folderOf("holder-" + kind, count);
    if (!QFileInfo::exists(path)) {
        fillFolder(path + QStringLiteral("/small"), "files", 1);
        fillFolder(path + QStringLiteral("/heavy"), kind, count);
    }
    return path;
}

// The longest time the GUI thread went without serving its event loop, from
// start() to stop(): a 1 ms timer notes every gap between its ticks.
class GuiStretch
{
public:
    GuiStretch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double worstMs() const { return static_cast<double>(m_worst) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// A dialog whose Data drive holds the folder, expanded down to the folder's row.
struct Picker
{
    explicit Picker(int showFiles = 1) : dialog(showFiles, CHECK_ALL), probe(dialog)
    {
        probe.initRoots();
        probe.openOrClose(true, probe.rowOf(g_root->path() + QStringLiteral("/data")));
        probe.waitLoaded(600000);
    }
    TreeNode* row(const QString& path) { return probe.rowNode(path); }
    void expand(const QString& path)
    {
        probe.openOrClose(true, probe.rowOf(path));
        probe.waitLoaded(600000);
    }
    void collapse(const QString& path) { probe.openOrClose(false, probe.rowOf(path)); }
    void showHidden(bool show)
    {
        probe.showHidden(show);
        probe.waitLoaded(600000);
    }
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
    GuiStretch stretch;
};

void Expand(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    Picker picker;
    for (auto _ : state) {
        picker.stretch.start();
        picker.expand(path);
        picker.stretch.stop();
        state.PauseTiming();
        if (picker.probe.rows().size() < static_cast<std::size_t>(count)) {
            state.SkipWithError("the rows are missing");
        }
        picker.forget(path);
        state.ResumeTiming();
    }
    state.counters["entries"] = count;
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}

// readdir, one fstatat relative to the folder per entry, and a sort of the names.
std::vector<std::string> floorListing(const QString& path, std::vector<bool>* dirs)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir == nullptr) {
        return names;
    }
    const int fd = ::dirfd(dir);
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st;
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entries.emplace_back(entry->d_name, S_ISDIR(st.st_mode));
        }
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (auto& entry : entries) {
        names.push_back(std::move(entry.first));
        dirs->push_back(entry.second);
    }
    return names;
}

// Opens the folder and reads up to its first entry that is neither "." nor "..".
bool floorHasEntry(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void Floor(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    const std::string base = QFile::encodeName(path).toStdString() + "/";
    for (auto _ : state) {
        std::vector<bool> dirs;
        const std::vector<std::string> names = floorListing(path, &dirs);
        int nonEmpty = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (dirs[i] && names[i] != "." && names[i] != "..") {
                nonEmpty += floorHasEntry(base + names[i]) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(nonEmpty);
        benchmark::DoNotOptimize(names.size());
    }
    state.counters["entries"] = count;
}

// QFileSystemModel in a QTreeView, expanding a folder until all its entries are rows.
struct ContenderView
{
    // True when the folder's count rows came in time.
    bool expand(const QString& path, int count)
    {
        model.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        view.setModel(&model);
        model.setRootPath(path);
        const QModelIndex folder = model.index(path);
        view.setRootIndex(folder.parent());
        view.expand(folder);
        QElapsedTimer waited;
        waited.start();
        while (model.rowCount(folder) < count && waited.elapsed() < 600000) {
            if (model.canFetchMore(folder)) {
                model.fetchMore(folder);
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return model.rowCount(folder) >= count;
    }
    QFileSystemModel model;
    QTreeView view;
};

void Contender(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    for (auto _ : state) {
        ContenderView contender;
        if (!contender.expand(path, count)) {
            state.SkipWithError("QFileSystemModel did not list the folder in time");
        }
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
void ContenderFiles(benchmark::State& state)
{
    Contender(state, "files");
}
void ExpandDirs(benchmark::State& state)
{
    Expand(state, "dirs");
}
void FloorDirs(benchmark::State& state)
{
    Floor(state, "dirs");
}
void ContenderDirs(benchmark::State& state)
{
    Contender(state, "dirs");
}

// The second expansion of an unchanged folder: nodes from the records.
void Refresh(benchmark::State& state, const std::string& kind)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder(kind, count);
    Picker picker;
    picker.expand(path);
    for (auto _ : state) {
        state.PauseTiming();
        picker.collapse(path);
        state.ResumeTiming();
        picker.stretch.start();
        picker.expand(path);
        picker.stretch.stop();
    }
    state.counters["entries"] = count;
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}
void RefreshFiles(benchmark::State& state)
{
    Refresh(state, "files");
}
void RefreshDirs(benchmark::State& state)
{
    Refresh(state, "dirs");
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

// "Show hidden items" turned on and off again with that many sub-folders shown
// (one emptiness test each).
void ShowHiddenDirs(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder("dirs", count);
    Picker picker;
    picker.expand(path);
    for (auto _ : state) {
        picker.stretch.start();
        picker.showHidden(true);
        picker.showHidden(false);
        picker.stretch.stop();
    }
    state.counters["rows"] = static_cast<double>(picker.probe.rows().size());
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}

// A folder whose sub-folder holds only entries that are not shown (hidden files
// while hidden items are hidden, or files without files), expanded and collapsed
// again: the first expansion, then refreshes.
void HeavyExpand(benchmark::State& state, const std::string& kind, int showFiles)
{
    const QString holder = makeHolder(kind, static_cast<int>(state.range(0)));
    Picker picker(showFiles);
    for (auto _ : state) {
        picker.stretch.start();
        picker.expand(holder);
        picker.collapse(holder);
        picker.stretch.stop();
    }
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}
void HiddenHeavyExpand(benchmark::State& state)
{
    HeavyExpand(state, "hidden", 1);
}
void NoFilesHeavyExpand(benchmark::State& state)
{
    HeavyExpand(state, "files", 0);
}

// "Show hidden items" on and off with the hidden-heavy sub-folder's row shown.
void HiddenHeavyShowHidden(benchmark::State& state)
{
    const QString holder = makeHolder("hidden", static_cast<int>(state.range(0)));
    Picker picker;
    picker.expand(holder);
    for (auto _ : state) {
        picker.stretch.start();
        picker.showHidden(true);
        picker.showHidden(false);
        picker.stretch.stop();
    }
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}

// Opening the dialog (made, its root level built and every emptiness test
// answered) with a Desktop of n hidden files while hidden items are hidden,
// beside the same with an empty Desktop in the same rounds (open_ms,
// empty_open_ms: the best of each; gui_max_ms, empty_gui_max_ms: the worst).
void HiddenHeavyDesktopOpen(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString heavy = folderOf("home-hidden", count);
    const QString empty = folderOf("home-empty", 0);
    if (!QFileInfo::exists(heavy)) {
        fillFolder(heavy + QStringLiteral("/Desktop"), "hidden", count);
    }
    QDir().mkpath(empty + QStringLiteral("/Desktop"));
    const QByteArray home = qgetenv("HOME");
    double best[2] = {0, 0};
    double worst[2] = {0, 0};
    const auto open = [&](int which) {
        qputenv("HOME", QFile::encodeName(which == 0 ? heavy : empty));
        GuiStretch stretch;
        QElapsedTimer clock;
        stretch.start();
        clock.start();
        {
            CFolvaneWidget dialog(1, CHECK_ALL);
            CFolvaneTreeProbe probe(dialog);
            probe.initRoots();
            probe.waitLoaded(600000);
            const TreeNode* desktop = probe.rows().back();
            if (!desktop->strPath.endsWith(QStringLiteral("/Desktop")) || desktop->eType != NODE_EMPTY_DIR) {
                state.SkipWithError("the Desktop row is missing or has an expander");
            }
        }
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        stretch.stop();
        best[which] = best[which] == 0 ? ms : std::min(best[which], ms);
        worst[which] = std::max(worst[which], stretch.worstMs());
    };
    for (auto _ : state) {
        open(0);
        state.PauseTiming();
        open(1);
        state.ResumeTiming();
    }
    qputenv("HOME", home);
    state.counters["open_ms"] = best[0];
    state.counters["empty_open_ms"] = best[1];
    state.counters["gui_max_ms"] = worst[0];
    state.counters["empty_gui_max_ms"] = worst[1];
}

// Expanding again a folder of n files to which one file was added since it was
// collapsed, beside the first listing of the same folder in the same rounds
// (first_ms, changed_ms: the best of each).
void RefreshChangedFiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = folderOf("changed", count);
    if (!QFileInfo::exists(path)) {
        fillFolder(path, "files", count);
    }
    Picker picker;
    picker.expand(path);
    static int added = 0; // a new name in every iteration, repetitions too
    double first = 0;
    double changed = 0;
    const auto best = [](double* slot, const QElapsedTimer& clock) {
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        *slot = *slot == 0 ? ms : std::min(*slot, ms);
    };
    for (auto _ : state) {
        state.PauseTiming();
        picker.forget(path);
        QElapsedTimer clock;
        clock.start();
        picker.expand(path);
        best(&first, clock);
        picker.collapse(path);
        QFile file(path + QStringLiteral("/added-%1.txt").arg(added++));
        file.open(QIODevice::WriteOnly);
        file.close();
        state.ResumeTiming();
        picker.stretch.start();
        clock.restart();
        picker.expand(path);
        best(&changed, clock);
        picker.stretch.stop();
    }
    state.counters["first_ms"] = first;
    state.counters["changed_ms"] = changed;
    state.counters["gui_max_ms"] = picker.stretch.worstMs();
}

// The heap in use, mapped blocks included.
double heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Bytes of heap per listed entry while the folder's rows are shown, beside QFileSystemModel's.
void MemoryPicker(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder("files", count);
    Picker picker;
    double perEntry = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const double before = heapInUse();
        picker.expand(path);
        perEntry = (heapInUse() - before) / count;
        state.PauseTiming();
        picker.forget(path);
        state.ResumeTiming();
    }
    state.counters["bytes_per_entry"] = perEntry;
}

void MemoryContender(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = makeFolder("files", count);
    double perEntry = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        const double before = heapInUse();
        ContenderView contender;
        if (!contender.expand(path, count)) {
            state.SkipWithError("QFileSystemModel did not list the folder in time");
        }
        perEntry = (heapInUse() - before) / count;
    }
    state.counters["bytes_per_entry"] = perEntry;
}

#define FOLVANE_TIMED(name) BENCHMARK(name)->UseRealTime()->Unit(benchmark::kMillisecond)

FOLVANE_TIMED(FloorFiles)->Arg(1000)->Arg(100000)->Arg(200000)->Arg(1000000);
FOLVANE_TIMED(ExpandFiles)->Arg(1000)->Arg(100000)->Arg(200000);
FOLVANE_TIMED(ExpandFiles)->Arg(1000000)->Iterations(2);
FOLVANE_TIMED(ContenderFiles)->Arg(1000)->Arg(100000)->Iterations(3);
FOLVANE_TIMED(ContenderFiles)->Arg(1000000)->Iterations(1);
FOLVANE_TIMED(FloorDirs)->Arg(20000)->Arg(200000);
FOLVANE_TIMED(ExpandDirs)->Arg(20000)->Arg(200000)->Iterations(3);
FOLVANE_TIMED(ContenderDirs)->Arg(20000)->Arg(200000)->Iterations(1);
FOLVANE_TIMED(RefreshFiles)->Arg(200000)->Iterations(5);
FOLVANE_TIMED(RefreshDirs)->Arg(200000)->Iterations(3);
FOLVANE_TIMED(ShowHiddenDirs)->Arg(200000)->Iterations(3);
FOLVANE_TIMED(RefreshChangedFiles)->Arg(100000)->Iterations(7);
FOLVANE_TIMED(HiddenHeavyExpand)->Arg(1000000)->Iterations(3);
FOLVANE_TIMED(HiddenHeavyShowHidden)->Arg(1000000)->Iterations(3);
FOLVANE_TIMED(NoFilesHeavyExpand)->Arg(1000000)->Iterations(3);
FOLVANE_TIMED(HiddenHeavyDesktopOpen)->Arg(1000000)->Iterations(5);
FOLVANE_TIMED(CheckUncheck)->Arg(100000);
FOLVANE_TIMED(MemoryPicker)->Arg(100000)->Iterations(1);
FOLVANE_TIMED(MemoryContender)->Arg(100000)->Iterations(1);

// Keeps each run's time and counters, to set every case beside its floor at the end.
class FloorReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            // The name without the iteration and time suffixes: Case/Arg.
            std::string name = run.run_name.function_name + "/" + run.run_name.args;
            times[name] = run.GetAdjustedRealTime();
            for (const auto& counter : run.counters) {
                counters[name + ":" + counter.first] = counter.second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const
    {
        const auto it = times.find(name);
        return it == times.end() ? 0 : it->second;
    }
    double counter(const std::string& name, const std::string& key) const
    {
        const auto it = counters.find(name + ":" + key);
        return it == counters.end() ? -1 : it->second;
    }
    std::map<std::string, double> times;
    std::map<std::string, double> counters;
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

    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    std::printf("\n%-26s %10s %10s %7s %12s %8s %10s\n", "case", "picker ms", "floor ms", "/floor", "QFSM ms",
                "/QFSM", "GUI max ms");
    const auto line = [&](const std::string& what, const std::string& kind, int n) {
        const std::string arg = "/" + std::to_string(n);
        const double picker = reporter.time("Expand" + kind + arg);
        const double floor = reporter.time("Floor" + kind + arg);
        const double contender = reporter.time("Contender" + kind + arg);
        if (picker <= 0) {
            return;
        }
        std::printf("%-26s %10.1f %10.1f %7.2f %12.1f %8.3f %10.1f\n", what.c_str(), picker, floor,
                    ratio(picker, floor), contender, ratio(picker, contender),
                    reporter.counter("Expand" + kind + arg, "gui_max_ms"));
    };
    for (const int n : {1000, 100000, 200000, 1000000}) {
        line(std::to_string(n) + " files", "Files", n);
    }
    for (const int n : {20000, 200000}) {
        line(std::to_string(n) + " sub-folders", "Dirs", n);
    }
    const double dirs = reporter.time("ExpandDirs/200000");
    const double files = reporter.time("ExpandFiles/200000");
    std::printf("200000 sub-folders / 200000 files: %.2f (aim 2)\n", ratio(dirs, files));
    const double refresh = reporter.time("RefreshFiles/200000");
    std::printf("refresh of 200000 files: %.1f ms, %.2f of the first listing (aim 0.8), GUI max %.1f ms\n",
                refresh, ratio(refresh, files), reporter.counter("RefreshFiles/200000", "gui_max_ms"));
    const double refreshDirs = reporter.time("RefreshDirs/200000");
    std::printf(
        "refresh of 200000 sub-folders: %.1f ms, %.2f of the first listing, GUI max %.1f ms (aim 100)\n",
        refreshDirs, ratio(refreshDirs, dirs), reporter.counter("RefreshDirs/200000", "gui_max_ms"));
    std::printf("show hidden on and off, 200000 sub-folders: %.1f ms, GUI max %.1f ms (aim 100)\n",
                reporter.time("ShowHiddenDirs/200000"),
                reporter.counter("ShowHiddenDirs/200000", "gui_max_ms"));
    const double changed = reporter.counter("RefreshChangedFiles/100000", "changed_ms");
    const double first = reporter.counter("RefreshChangedFiles/100000", "first_ms");
    std::printf(
        "changed refresh of 100000 files (one added), best: %.1f ms, %.2f of the first listing %.1f ms "
        "(aim 1.1), floor %.1f ms, GUI max %.1f ms\n",
        changed, ratio(changed, first), first, reporter.time("FloorFiles/100000"),
        reporter.counter("RefreshChangedFiles/100000", "gui_max_ms"));
    const auto heavy = [&](const char* what, const std::string& name) {
        std::printf("%s: %.1f ms, GUI max %.1f ms (aim 100)\n", what, reporter.time(name),
                    reporter.counter(name, "gui_max_ms"));
    };
    heavy("expand and collapse, a sub-folder of 1000000 hidden files", "HiddenHeavyExpand/1000000");
    heavy("show hidden on and off, a sub-folder of 1000000 hidden files", "HiddenHeavyShowHidden/1000000");
    heavy("expand and collapse without files, a sub-folder of 1000000 files", "NoFilesHeavyExpand/1000000");
    const std::string open = "HiddenHeavyDesktopOpen/1000000";
    std::printf("opening with a Desktop of 1000000 hidden files, best: %.1f ms, GUI max %.1f ms (aim 100); "
                "with an empty Desktop %.1f ms, GUI max %.1f ms\n",
                reporter.counter(open, "open_ms"), reporter.counter(open, "gui_max_ms"),
                reporter.counter(open, "empty_open_ms"), reporter.counter(open, "empty_gui_max_ms"));
    const double mine = reporter.counter("MemoryPicker/100000", "bytes_per_entry");
    const double theirs = reporter.counter("MemoryContender/100000", "bytes_per_entry");
    std::printf("heap per entry: %.0f B, QFileSystemModel %.0f B, ratio %.2f (aim 0.5)\n", mine, theirs,
                ratio(mine, theirs));
    benchmark::Shutdown();
    return 0;
}

// The cost of one scroll step of the picker, the dialog shown on the
// offscreen platform and each step measured until its paint is done: a wheel
// notch, and a thumb drag of two pixels. Neither may grow with the number of
// visible rows, so 1,000,000 rows are measured against 1,000 in the same run;
// the paint events per step are counted beside the times.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/folvanewidgetprobe.h"

namespace {

// Counts the paint events the application delivers.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A shown dialog of that many flat rows whose icons are known, as in a list the user scrolls through.
struct ShownDialog
{
    explicit ShownDialog(int rows) : dialog(1, CHECK_ALL), probe(dialog)
    {
        probe.setRows(rows);
        for (int i = 0; i < rows; ++i) {
            probe.row(i)->bIconLooked = true;
        }
        dialog.show();
        paintNow();
    }
    ~ShownDialog() { dialog.hide(); }
    // Delivers what the step asked to be repainted.
    static void paintNow() { QCoreApplication::processEvents(); }

    CFolvaneWidget dialog;
    CFolvaneWidgetProbe probe;
};

void WheelStep(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    ShownDialog shown(rows);
    PaintCounter counter;
    int delta = -120; // towards the user; turns at either end of the track
    for (auto _ : state) {
        QWheelEvent event(QPointF(250, 200), QPointF(250, 200), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&shown.dialog, &event);
        ShownDialog::paintNow();
        if (shown.probe.scrollOffset() >= shown.probe.maxOffset()) {
            delta = 120;
        } else if (shown.probe.scrollOffset() <= 0) {
            delta = -120;
        }
    }
    state.counters["rows"] = rows;
    state.counters["paints_per_step"] =
        benchmark::Counter(static_cast<double>(counter.paints), benchmark::Counter::kAvgIterations);
}

void ThumbDragStep(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    ShownDialog shown(rows);
    const QRect thumb = shown.probe.thumbRect();
    QPoint at(thumb.center());
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, shown.dialog.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&shown.dialog, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    PaintCounter counter;
    int step = 2; // down the track; turns at either end
    for (auto _ : state) {
        at.ry() += step;
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        ShownDialog::paintNow();
        if (shown.probe.scrollOffset() >= shown.probe.maxOffset()) {
            step = -2;
        } else if (shown.probe.scrollOffset() <= 0) {
            step = 2;
        }
    }
    state.counters["rows"] = rows;
    state.counters["paints_per_step"] =
        benchmark::Counter(static_cast<double>(counter.paints), benchmark::Counter::kAvgIterations);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
}

// Repetitions, interleaved, and the fastest of each: other work on the machine only ever adds time.
BENCHMARK(WheelStep)->Arg(1000)->Arg(1000000)->MinTime(0.3)->Repetitions(7);
BENCHMARK(ThumbDragStep)->Arg(1000)->Arg(1000000)->MinTime(0.3)->Repetitions(7);

// Keeps the fastest repetition of each case and row count, to compare the two in one run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            const auto rows = run.counters.find("rows");
            const auto paints = run.counters.find("paints_per_step");
            if (rows == run.counters.end()) {
                continue;
            }
            const Key key{run.run_name.function_name, static_cast<int>(rows->second.value)};
            const double time = run.GetAdjustedRealTime();
            const auto it = fastest.find(key);
            if (it == fastest.end() || time < it->second) {
                fastest[key] = time;
            }
            if (paints != run.counters.end()) {
                paintsPerStep[key] = paints->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    using Key = std::pair<std::string, int>;
    std::map<Key, double> fastest;
    std::map<Key, double> paintsPerStep;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool within = true;
    bool compared = false;
    for (const char* step : {"WheelStep", "ThumbDragStep"}) {
        const auto floor = reporter.fastest.find({step, 1000});
        const auto large = reporter.fastest.find({step, 1000000});
        if (floor == reporter.fastest.end() || large == reporter.fastest.end() || floor->second <= 0) {
            continue; // filtered run: nothing to compare
        }
        compared = true;
        const double ratio = large->second / floor->second;
        within = within && ratio < 1.2;
        std::printf("%s, fastest of the repetitions: %.0f ns at 1000 rows (%.1f paints), %.0f ns at 1000000 "
                    "rows (%.1f paints), ratio %.3f (limit 1.2)\n",
                    step, floor->second, reporter.paintsPerStep[floor->first], large->second,
                    reporter.paintsPerStep[large->first], ratio);
    }
    return !compared || within ? 0 : 1;
}

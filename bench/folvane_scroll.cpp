// The cost of one scroll step of the picker: a wheel event that moves the
// thumb and rebinds the 21 row widgets. It must not grow with the number of
// visible rows, so 1,000,000 rows are measured against 1,000 in the same run.
#include <QApplication>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "support/folvanewidgetprobe.h"

namespace {

void ScrollStep(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    probe.setRows(rows);
    // Rows that were shown before: their icons are known, as in a list the user scrolls through.
    for (int i = 0; i < rows; ++i) {
        probe.row(i)->bIconLooked = true;
    }
    int delta = -120; // towards the user; turns at either end of the track
    for (auto _ : state) {
        QWheelEvent event(QPointF(250, 200), QPointF(250, 200), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&dialog, &event);
        benchmark::DoNotOptimize(probe.firstRow());
        if (probe.scrollOffset() >= probe.maxOffset()) {
            delta = 120;
        } else if (probe.scrollOffset() <= 0) {
            delta = -120;
        }
    }
    state.counters["rows"] = rows;
}
// Repetitions, interleaved, and the fastest of each: other work on the machine only ever adds time.
BENCHMARK(ScrollStep)->Arg(1000)->Arg(1000000)->MinTime(0.3)->Repetitions(7);

// Keeps the fastest repetition of each row count, to compare the two in one run.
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
            if (rows == run.counters.end()) {
                continue;
            }
            const int key = static_cast<int>(rows->second.value);
            const double time = run.GetAdjustedCPUTime();
            const auto it = fastest.find(key);
            if (it == fastest.end() || time < it->second) {
                fastest[key] = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<int, double> fastest;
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
    const auto floor = reporter.fastest.find(1000);
    const auto large = reporter.fastest.find(1000000);
    if (floor == reporter.fastest.end() || large == reporter.fastest.end() || floor->second <= 0) {
        return 0; // filtered run: nothing to compare
    }
    const double ratio = large->second / floor->second;
    std::printf("scroll step, fastest of the repetitions: %.0f ns at 1000 rows, %.0f ns at 1000000 rows, "
                "ratio %.3f (limit 1.2)\n",
                floor->second, large->second, ratio);
    return ratio < 1.2 ? 0 : 1;
}

// The GUI thread keeps clicking, selecting and scrolling while the loader
// thread lists a large folder. The rows it binds must not change under it
// until the load is taken in; the thread sanitizer run checks that no memory
// is shared besides.
#include <QApplication>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "pickerfixture.h"
#include "support/folvanewidgetprobe.h"

namespace {

TEST(LoaderConcurrency, TheGuiThreadClicksAndScrollsDuringALoad)
{
    PickerFixture fixture;
    ASSERT_TRUE(fixture.valid());
    for (int i = 0; i < 30; ++i) {
        fixture.touch(QStringLiteral("a%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    }
    for (int i = 0; i < 2000; ++i) {
        fixture.touch(QStringLiteral("big/s%1/x.txt").arg(i, 4, 10, QLatin1Char('0')));
    }
    std::unique_ptr<CFolvaneWidget> dialog = fixture.makeDialog(1, CHECK_ALL);
    dialog->show();
    PickerScript script(fixture, *dialog);
    script.run(R"(
        expand .
        check a03.txt
    )");
    CFolvaneTreeProbe& probe = script.probe();
    CFolvaneWidgetProbe view(*dialog);
    const std::vector<TreeNode*> before = probe.rows();
    const int rows = static_cast<int>(before.size());
    ASSERT_GT(rows, 21); // the rows overflow the view

    probe.openOrClose(true, probe.rowOf(fixture.dataPath(QStringLiteral("big"))), 1);
    ASSERT_TRUE(probe.loading());
    int rounds = 0;
    QString lastSelected;
    QElapsedTimer timer;
    timer.start();
    while (probe.loading() && timer.elapsed() < 30000) { // well inside the test's time-out
        const int row = (rounds * 7) % rows;
        probe.selectRow(row); // binds the rows again
        lastSelected = before[static_cast<std::size_t>(row)]->strPath;
        probe.setItemState(rounds % 2 == 0, row); // ignored while loading
        probe.openOrClose(true, row);
        probe.showHidden(true);
        QWheelEvent wheel(QPointF(250, 200), QPointF(250, 200), QPoint(), QPoint(0, rounds % 2 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(dialog.get(), &wheel);
        view.moveHBar();
        dialog->repaint();
        EXPECT_EQ(probe.rows(), before);
        ++rounds;
        QCoreApplication::processEvents(); // the report arrives here
    }
    ASSERT_FALSE(probe.loading());
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(view.singlePath(), lastSelected);
    const TreeNode* big = script.node(QStringLiteral("big"));
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->bLoaded);
    ASSERT_TRUE(big->pChildren);
    EXPECT_EQ(big->pChildren->size(), 2000u);
    EXPECT_EQ(probe.rows().size(), before.size() + 2000);
    script.run(R"(
        marks a03.txt:x a04.txt:- .:p
        ok a03.txt
    )");
}

} // namespace

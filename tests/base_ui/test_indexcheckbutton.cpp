// CIndexCheckButton: the indexed signal, the receiver, the focus and the cursor.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "base_ui/controls/indexcheckbutton.h"

namespace {

// Stands for a row of check boxes served by one slot.
class IndexReceiver : public QWidget
{
    Q_OBJECT

public:
    // One entry per call, in order of arrival, so tests can check both the count and the
    // arguments.
    std::vector<std::pair<bool, int>> calls;

public slots:
    // The button's code cannot know this local class, so it has to find the slot through the
    // meta-object. The name, the argument types and Q_OBJECT are therefore part of the contract.
    void onClickIndexCheckbox(bool state, int index) { calls.emplace_back(state, index); }
};

void Click(CIndexCheckButton& box)
{
    // A check box reacts to clicks on its indicator and label, not on its whole rectangle.
    // Shrinking it to its size hint first makes the centre a point that hits.
    box.adjustSize();
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
}

} // namespace

TEST(IndexCheckButton, ClickReportsStateAndIndexToTheParentAndMovesTheFocus)
{
    IndexReceiver parent;
    auto* box = new CIndexCheckButton(3, &parent, nullptr);
    EXPECT_EQ(box->getIndex(), 3);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy indexed(box, SIGNAL(clicked(bool, int)));
    // focusWidget() reports the child that last took the focus even while the window is hidden, so
    // the test need not show anything.
    box->setFocus();
    EXPECT_EQ(parent.focusWidget(), box);

    Click(*box);
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0], std::make_pair(true, 3));
    // The click hands the focus to the parent itself, which then reports itself as its focus
    // widget.
    EXPECT_EQ(parent.focusWidget(), &parent);
    ASSERT_EQ(indexed.count(), 1);
    EXPECT_EQ(indexed[0][0].toBool(), true);
    EXPECT_EQ(indexed[0][1].toInt(), 3);

    int index = 7;
    box->setIndex(index);
    // The second click unchecks the box, hence false, and carries the index set after
    // construction.
    Click(*box);
    ASSERT_EQ(parent.calls.size(), 2u);
    EXPECT_EQ(parent.calls[1], std::make_pair(false, 7));
}

TEST(IndexCheckButton, AnExplicitReceiverTakesTheCalls)
{
    IndexReceiver parent;
    IndexReceiver receiver;
    // The parent has the slot too, but a receiver that is given replaces it and does not add to
    // it.
    auto* box = new CIndexCheckButton(5, &parent, &receiver);
    Click(*box);
    EXPECT_TRUE(parent.calls.empty());
    ASSERT_EQ(receiver.calls.size(), 1u);
    EXPECT_EQ(receiver.calls[0], std::make_pair(true, 5));
}

TEST(IndexCheckButton, WorksWithoutAReceivingSlot)
{
    QWidget parent; // has no onClickIndexCheckbox
    auto* box = new CIndexCheckButton(1, &parent, nullptr);
    QSignalSpy indexed(box, SIGNAL(clicked(bool, int)));
    box->setFocus();
    // The missing slot costs just the call: the box still toggles, emits the indexed signal and
    // gives up the focus.
    Click(*box);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(indexed.count(), 1);
    EXPECT_EQ(parent.focusWidget(), &parent);
}

TEST(IndexCheckButton, OtherConstructorsOnlyMoveTheFocus)
{
    IndexReceiver parent;
    auto* plain = new CIndexCheckButton(&parent);
    auto* labelled = new CIndexCheckButton("Show hidden items", &parent);
    EXPECT_EQ(labelled->text(), "Show hidden items");
    for (CIndexCheckButton* box : {plain, labelled}) {
        EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
        QSignalSpy indexed(box, SIGNAL(clicked(bool, int)));
        // This spy proves that the click arrived, so the zero count of the indexed signal is not
        // due to a missed click.
        QSignalSpy states(box, &QCheckBox::stateChanged);
        box->setFocus();
        Click(*box);
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(indexed.count(), 0);
        EXPECT_EQ(states.count(), 1);
        EXPECT_EQ(parent.focusWidget(), &parent);
    }
    EXPECT_TRUE(parent.calls.empty());

    // The owner may report the index itself.
    int index = 9;
    plain->setIndex(index);
    QSignalSpy indexed(plain, SIGNAL(clicked(bool, int)));
    plain->sltOnClicked(true);
    ASSERT_EQ(indexed.count(), 1);
    EXPECT_EQ(indexed[0][1].toInt(), 9);
}

TEST(IndexCheckButton, CodeChangesEmitNoClickAndMoveNoFocus)
{
    IndexReceiver parent;
    auto* box = new CIndexCheckButton(2, &parent, nullptr);
    QSignalSpy indexed(box, SIGNAL(clicked(bool, int)));
    box->setFocus();
    // Both directions are tried, as each is a real change of state.
    box->setChecked(true);
    box->setChecked(false);
    EXPECT_EQ(indexed.count(), 0);
    EXPECT_TRUE(parent.calls.empty());
    EXPECT_EQ(parent.focusWidget(), box);
}

TEST(IndexCheckButton, WithoutAParentClicksWork)
{
    IndexReceiver receiver;
    // No parent owns this box, so the unique_ptr deletes it.
    std::unique_ptr<CIndexCheckButton> box(new CIndexCheckButton(4, nullptr, &receiver));
    Click(*box);
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(receiver.calls.size(), 1u);
    EXPECT_EQ(receiver.calls[0], std::make_pair(true, 4));

    // Here there is neither a parent to take the focus nor a receiver to call, and the click must
    // still toggle the box.
    std::unique_ptr<CIndexCheckButton> lone(new CIndexCheckButton(nullptr));
    Click(*lone);
    EXPECT_TRUE(lone->isChecked());
}

#include "test_indexcheckbutton.moc"

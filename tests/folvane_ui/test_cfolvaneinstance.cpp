// The interface object: stored options, placement, modality, the single and
// multi rules, what reaches the host's list, and who deletes the dialogs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "base_ui/tools/controlsetting.h"
#include "envguard.h"
#include "folvane_ui/cfolvaneinstance.h"
#include "folvane_ui/cfolvanewidget.h"
#include "support/folvanewidgetprobe.h"

namespace {

// A Computer with one folder, Data, that holds a sub-folder and a file.
class InstanceTest : public ::testing::Test
{
protected:
    // The files are written before the variables point at them, and both happen before a test can
    // build a dialog. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("data/sub"));
        QFile file(m_dir.filePath("data/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QFile computer(m_dir.filePath("computer.txt"));
        ASSERT_TRUE(computer.open(QIODevice::WriteOnly));
        // Each item of Computer is one line: display name, tab, path.
        computer.write(QString("Data\t%1\n").arg(dataPath()).toUtf8());
        computer.close();
        m_computer = std::make_unique<EnvGuard>("ZT_SHELL_COMPUTER", QFile::encodeName(computer.fileName()));
        m_registry =
            std::make_unique<EnvGuard>("ZT_REGISTRY", QFile::encodeName(m_dir.filePath("registry.ini")));
    }

    QString dataPath() const { return m_dir.filePath("data"); }

    // Runs Show_Dialog; once the dialog runs, action gets it. A dialog still
    // open after a generous while is closed so that a broken test cannot hang.
    void show(CFolvaneInstance* instance, QStringList* result,
              const std::function<void(CFolvaneWidget*)>& action, QWidget* parent = nullptr)
    {
        // Nothing processes events between starting the timers and Show_Dialog, so both can fire
        // only inside the dialog's event loop. The lambdas capture locals by reference, which
        // holds because Show_Dialog returns only after the dialog has ended; leaving the function
        // then stops the watchdog.
        bool acted = false;
        QTimer start;
        start.setSingleShot(true);
        QObject::connect(&start, &QTimer::timeout, [&] {
            acted = true;
            // An assertion that fails here or inside action leaves only that lambda, not the test.
            // The dialog then stays open until the watchdog closes it.
            ASSERT_NE(instance->widget(), nullptr);
            EXPECT_TRUE(instance->widget()->isVisible());
            action(instance->widget());
        });
        start.start(0);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the dialog was still open";
            instance->Close_Dialog();
        });
        watchdog.start(30000);
        instance->Show_Dialog(result, parent);
        // Catches a Show_Dialog that returns without ever running a dialog, in which case the
        // checks inside action would be skipped silently.
        EXPECT_TRUE(acted);
    }

    // Calls a slot by name through the meta-object, so it need not be public. The direct
    // connection runs it before returning. A wrong name or argument type shows up only at run
    // time, as a false result that fails the assertion.
    static void invoke(CFolvaneWidget* dialog, const char* slot, QGenericArgument a = QGenericArgument(),
                       QGenericArgument b = QGenericArgument())
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, slot, Qt::DirectConnection, a, b)) << slot;
    }

    // Members are destroyed in reverse order, so the guards put the variables back before the
    // folder they point into is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<EnvGuard> m_computer;
    std::unique_ptr<EnvGuard> m_registry;
};

} // namespace

TEST(InstanceSettings, GetClassGivesTheDefaults)
{
    CFolvaneInterface* object = Get_Class();
    ASSERT_NE(object, nullptr);
    auto* instance = dynamic_cast<CFolvaneInstance*>(object);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->selectMode(), SELECT_MULTI);
    EXPECT_EQ(instance->showFiles(), 1);
    EXPECT_EQ(instance->checkMode(), CHECK_ALL);
    EXPECT_EQ(instance->modality(), 2);
    EXPECT_FALSE(instance->hasCenterRect());
    EXPECT_EQ(instance->widget(), nullptr);
    // Nothing to close and no window before the first Show_Dialog.
    EXPECT_EQ(object->Get_Win_Id(), WId(0));
    object->Close_Dialog();
    EXPECT_EQ(instance->widget(), nullptr);
    // The object goes back through Release_Class, the counterpart of Get_Class, and is not used
    // afterwards. A null pointer must be accepted as well.
    Release_Class(object);
    Release_Class(nullptr);
}

TEST(InstanceSettings, CenterRectCentresTheFixedSizeWithTruncatingDivisions)
{
    struct Case
    {
        int x, y, width, height, posX, posY;
    };
    // The position is x + (width - 500) / 2 and y + (height - 512) / 2. For {100, 100, 300, 300}
    // that is 100 - 100 = 0 and 100 - 106 = -6. Sizes 499 and 511 give -1 / 2 = 0, where rounding
    // down would give -1; sizes of 1 give -499 / 2 = -249 and -511 / 2 = -255.
    const Case cases[] = {
        {0, 0, 1000, 1012, 250, 250},     {100, 100, 300, 300, 0, -6}, {0, 0, 501, 513, 0, 0},
        {0, 0, 499, 511, 0, 0},           {0, 0, 1, 1, -249, -255},    {-10, 20, 0, 0, -260, -236},
        {1920, 0, 1920, 1080, 2630, 284},
    };
    for (const Case& c : cases) {
        // A new instance for each case, so that hasCenterRect can only have been set by this call.
        CFolvaneInstance instance;
        instance.Set_Center_Rect(c.x, c.y, c.width, c.height);
        EXPECT_TRUE(instance.hasCenterRect());
        EXPECT_EQ(instance.posX(), c.posX) << c.x << "," << c.y << "," << c.width << "," << c.height;
        EXPECT_EQ(instance.posY(), c.posY) << c.x << "," << c.y << "," << c.width << "," << c.height;
    }
}

TEST(InstanceSettings, CenterRectNearTheIntLimitsIsComputedWideAndKeepsTheDialogInRange)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case
    {
        int x, y, width, height, posX, posY;
    };
    // The result is computed in a wider type and then limited to kMin at one end and to kMax - 500
    // and kMax - 512 at the other. {0, 0, kMin, kMin} stays in range: (-2147483648 - 500) / 2 =
    // -1073742074. The last case comes to kMax - 250 and kMax - 256 and is pulled back to the
    // limit.
    const Case cases[] = {
        // The sums and differences pass the int range; the dialog's far edge stays within it.
        {kMax, kMax, kMax, kMax, kMax - 500, kMax - 512},
        {2000000000, 2000000000, 1000000000, 1000000000, kMax - 500, kMax - 512},
        {kMin, kMin, kMin, kMin, kMin, kMin},
        {0, 0, kMin, kMin, -1073742074, -1073742080},
        {kMin, kMin, kMax, kMax, -1073742075, -1073742081},
        // In range: as computed, up to the last position where the dialog still fits.
        {kMax - 1000, kMax - 1012, 1000, 1012, kMax - 750, kMax - 762},
        {kMax - 1000, kMax - 1012, 2000, 2024, kMax - 500, kMax - 512},
    };
    for (const Case& c : cases) {
        CFolvaneInstance instance;
        instance.Set_Center_Rect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(instance.posX(), c.posX) << c.x << "," << c.y << "," << c.width << "," << c.height;
        EXPECT_EQ(instance.posY(), c.posY) << c.x << "," << c.y << "," << c.width << "," << c.height;
    }
}

TEST(InstanceSettings, ModalityCodes)
{
    EXPECT_EQ(CFolvaneInstance::modalityFor(1), Qt::ApplicationModal);
    EXPECT_EQ(CFolvaneInstance::modalityFor(0), Qt::WindowModal);
    // Every code tried here other than 0 and 1 falls back to non-modal, including 2, the value a
    // new instance starts with.
    for (int code : {2, 5, -1, 3})
        EXPECT_EQ(CFolvaneInstance::modalityFor(code), Qt::NonModal) << code;
}

TEST(InstanceSettings, SingleSelectStaysOnceSet)
{
    CFolvaneInstance instance;
    instance.Set_Multi_Select(0, CHECK_FILE_ONLY);
    EXPECT_EQ(instance.selectMode(), SELECT_MULTI);
    EXPECT_EQ(instance.showFiles(), 0);
    EXPECT_EQ(instance.checkMode(), CHECK_FILE_ONLY);
    instance.Set_Single_Select(1);
    EXPECT_EQ(instance.selectMode(), SELECT_SINGLE);
    EXPECT_EQ(instance.showFiles(), 1);
    // After Set_Single_Select this call still stores the file option and the check mode; only the
    // select mode is left alone.
    instance.Set_Multi_Select(0, CHECK_DIR_ONLY);
    EXPECT_EQ(instance.selectMode(), SELECT_SINGLE);
    EXPECT_EQ(instance.showFiles(), 0);
    EXPECT_EQ(instance.checkMode(), CHECK_DIR_ONLY);
}

TEST_F(InstanceTest, CancelledDialogLeavesTheHostsListAsItWas)
{
    const QStringList before{"/one", "/two"};
    // Closed by the host, and by the dialog's own Cancel / close button.
    for (int way = 0; way < 2; ++way) {
        CFolvaneInstance instance;
        QStringList paths = before;
        WId shownId = 0;
        show(&instance, &paths, [&](CFolvaneWidget* dialog) {
            shownId = instance.Get_Win_Id();
            // A mark made before the cancel must not reach the host.
            invoke(dialog, "slt_setItemState", Q_ARG(bool, true), Q_ARG(int, 1));
            if (way == 0)
                instance.Close_Dialog();
            else
                invoke(dialog, "slt_close");
        });
        EXPECT_EQ(paths, before) << way;
        EXPECT_NE(shownId, WId(0));
        // The dialog stays, hidden, until the instance goes.
        ASSERT_NE(instance.widget(), nullptr);
        // Ending the dialog only hides it, so its window id below is still the one seen while it
        // ran. Callers may go on asking for it until the next Show_Dialog or the release of the
        // instance.
        EXPECT_FALSE(instance.widget()->isVisible());
        EXPECT_EQ(instance.Get_Win_Id(), shownId);
    }
}

TEST_F(InstanceTest, AcceptedDialogReplacesTheHostsListWhole)
{
    CFolvaneInstance instance;
    QStringList paths{"/one", "/two"};
    show(&instance, &paths, [&](CFolvaneWidget* dialog) {
        // Checking the Data row and then asking for the checked paths accepts the dialog. The
        // result takes the place of both old entries and is not appended to them.
        invoke(dialog, "slt_setItemState", Q_ARG(bool, true), Q_ARG(int, 1));
        invoke(dialog, "slt_getCheckPath");
    });
    EXPECT_EQ(paths, QStringList{dataPath()});

    // Accepted with nothing checked: the list is replaced by the empty result.
    paths = QStringList{"/one", "/two"};
    // The second run makes a new dialog, so the mark set in the first one is gone and the result
    // is empty.
    show(&instance, &paths, [&](CFolvaneWidget* dialog) { invoke(dialog, "slt_getCheckPath"); });
    EXPECT_TRUE(paths.isEmpty());
    // A null list is not written to.
    show(&instance, nullptr, [&](CFolvaneWidget* dialog) { dialog->accept(); });
}

TEST_F(InstanceTest, SingleSelectDialogReturnsTheChosenRow)
{
    CFolvaneInstance single;
    single.Set_Single_Select(1);
    QStringList paths{"/old"};
    show(&single, &paths, [&](CFolvaneWidget* dialog) {
        // The first slot notes the path of the row, the second ends the dialog and returns it. In
        // the multi-select dialog below the same two calls return nothing, because no row is
        // checked.
        invoke(dialog, "slt_getSinglePath", Q_ARG(int, 1));
        invoke(dialog, "slt_getCheckPath");
    });
    EXPECT_EQ(paths, QStringList{dataPath()});

    // In a multi-select dialog choosing a row only moves the highlight.
    CFolvaneInstance multi;
    paths = QStringList{"/old"};
    show(&multi, &paths, [&](CFolvaneWidget* dialog) {
        invoke(dialog, "slt_getSinglePath", Q_ARG(int, 1));
        invoke(dialog, "slt_getCheckPath");
    });
    EXPECT_TRUE(paths.isEmpty());
}

TEST_F(InstanceTest, SelectModeDecidesTheKindOfDialog)
{
    // Single once, whatever Set_Multi_Select says afterwards; the host's check
    // mode is not passed to a single-select dialog.
    CFolvaneInstance single;
    single.Set_Single_Select(1);
    single.Set_Multi_Select(0, CHECK_DIR_ONLY);
    QStringList paths;
    show(&single, &paths, [&](CFolvaneWidget* dialog) {
        CFolvaneWidgetProbe probe(*dialog);
        EXPECT_EQ(probe.multiSelect(), 0);
        // The file option comes from the later Set_Multi_Select, which asked for 0, while the
        // check mode from that same call does not arrive: the dialog reports CHECK_ALL, not
        // CHECK_DIR_ONLY.
        EXPECT_EQ(probe.showFiles(), 0);
        EXPECT_EQ(probe.checkMode(), CHECK_ALL);
        EXPECT_EQ(probe.items().size(), 21u); // built by setSingleMode
        EXPECT_NE(probe.titleBar(), nullptr);
        single.Close_Dialog();
    });

    CFolvaneInstance multi;
    multi.Set_Multi_Select(0, CHECK_FILE_ONLY);
    show(&multi, &paths, [&](CFolvaneWidget* dialog) {
        CFolvaneWidgetProbe probe(*dialog);
        EXPECT_EQ(probe.multiSelect(), 1);
        EXPECT_EQ(probe.showFiles(), 0);
        EXPECT_EQ(probe.checkMode(), CHECK_FILE_ONLY);
        EXPECT_EQ(probe.items().size(), 21u);
        multi.Close_Dialog();
    });
}

TEST_F(InstanceTest, SuffixFilterReachesTheDialog)
{
    // Data holds a sub-folder and a.txt; with folders hidden from the listing
    // only the file can make it non-empty, and only while its suffix is wanted.
    ASSERT_TRUE(QDir(dataPath()).rmdir("sub"));
    const std::pair<QStringList, int> cases[] = {{{"txt"}, NODE_DIR}, {{"md"}, NODE_EMPTY_DIR}};
    for (const auto& c : cases) {
        CFolvaneInstance instance;
        // The filter has to be set before Show_Dialog, which builds the dialog and its first rows.
        instance.Set_Suffix_Filter(c.first);
        QStringList paths;
        int type = -1;
        show(&instance, &paths, [&](CFolvaneWidget* dialog) {
            CFolvaneWidgetProbe probe(*dialog);
            // Guards the index below. If it fails, the lambda ends before Close_Dialog, type stays
            // -1 and the watchdog ends the run.
            ASSERT_GE(probe.visibleNodes().size(), 2u);
            EXPECT_EQ(probe.visibleNodes()[1]->strPath, dataPath());
            type = probe.visibleNodes()[1]->eType;
            instance.Close_Dialog();
        });
        EXPECT_EQ(type, c.second) << c.first.join(",").toStdString();
    }
}

TEST_F(InstanceTest, PlacementCentredOnTheScreenOrOnTheHostsRectangle)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();

    CFolvaneInstance centred;
    QStringList paths;
    QPoint pos;
    QSize size;
    show(&centred, &paths, [&](CFolvaneWidget* dialog) {
        pos = dialog->pos();
        size = dialog->size();
        centred.Close_Dialog();
    });
    EXPECT_EQ(size, QSize(500, 512));
    // On a screen of 800 by 800 this would be (150, 144).
    EXPECT_EQ(pos, QPoint((area.width() - 500) / 2, (area.height() - 512) / 2));

    CFolvaneInstance placed;
    placed.Set_Center_Rect(100, 100, 300, 300);
    show(&placed, &paths, [&](CFolvaneWidget* dialog) {
        pos = dialog->pos();
        placed.Close_Dialog();
    });
    // 100 + (300 - 500) / 2 = 0 and 100 + (300 - 512) / 2 = -6: a position above the top of the
    // screen is used as it is.
    EXPECT_EQ(pos, QPoint(0, -6));
}

TEST_F(InstanceTest, ModalityIsSetBeforeTheDialogRuns)
{
    const std::pair<int, Qt::WindowModality> cases[] = {{0, Qt::WindowModal}, {1, Qt::ApplicationModal}};
    for (const auto& c : cases) {
        CFolvaneInstance instance;
        // Qt applies a change of modality to a window only when it is next shown, so the value has
        // to be on the dialog before it opens.
        instance.Set_Modality(c.first);
        QStringList paths;
        // Neither case expects NonModal, so a modality that was never set cannot pass.
        Qt::WindowModality seen = Qt::NonModal;
        show(&instance, &paths, [&](CFolvaneWidget* dialog) {
            seen = dialog->windowModality();
            instance.Close_Dialog();
        });
        EXPECT_EQ(seen, c.second) << c.first;
    }
}

TEST_F(InstanceTest, TitleAndWindowMode)
{
    CFolvaneInstance titled;
    // One character from Latin-1 and one beyond it check the conversion from wide characters; the
    // expected text spells the same two in UTF-8.
    titled.Set_Title(L"Pick \u00E9 \u4E2D");
    titled.Set_Window_Mode();
    QStringList paths;
    QString title;
    // Starts as the type that is not expected, so the check proves that window mode changed it.
    Qt::WindowType type = Qt::Dialog;
    show(&titled, &paths, [&](CFolvaneWidget* dialog) {
        title = dialog->windowTitle();
        type = dialog->windowType();
        titled.Close_Dialog();
    });
    EXPECT_EQ(title, QString::fromUtf8("Pick \xC3\xA9 \xE4\xB8\xAD"));
    EXPECT_EQ(type, Qt::Window);

    // An empty title leaves the title bar at its own text.
    CFolvaneInstance untitled;
    untitled.Set_Title(std::wstring());
    untitled.Set_Window_Mode();
    show(&untitled, &paths, [&](CFolvaneWidget* dialog) {
        title = dialog->windowTitle();
        untitled.Close_Dialog();
    });
    EXPECT_FALSE(title.isEmpty());
    EXPECT_EQ(title, QString::fromStdString(CControlSetting::Get_Text(970524)));

    // Without window mode the dialog keeps its dialog type.
    CFolvaneInstance plain;
    show(&plain, &paths, [&](CFolvaneWidget* dialog) {
        // type still holds Qt::Window from the first run, so Qt::Dialog can only have come from
        // this dialog.
        type = dialog->windowType();
        plain.Close_Dialog();
    });
    EXPECT_EQ(type, Qt::Dialog);
}

TEST_F(InstanceTest, ReplacedAndReleasedDialogsAreDeleted)
{
    CFolvaneInterface* object = Get_Class();
    auto* instance = static_cast<CFolvaneInstance*>(object);
    QStringList paths;
    show(instance, &paths, [&](CFolvaneWidget*) { instance->Close_Dialog(); });
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<CFolvaneWidget> first = instance->widget();
    ASSERT_FALSE(first.isNull());

    show(instance, &paths, [&](CFolvaneWidget* dialog) {
        EXPECT_TRUE(first.isNull()); // deleted before the next one was made
        EXPECT_NE(dialog, first.data());
        instance->Close_Dialog();
    });
    QPointer<CFolvaneWidget> second = instance->widget();
    ASSERT_FALSE(second.isNull());
    Release_Class(object);
    // No event loop runs between the release and this check, so the dialog must be deleted at once
    // and not by deleteLater(). The instance pointer is dangling from here on as well.
    EXPECT_TRUE(second.isNull());
}

TEST_F(InstanceTest, DialogReplacedWhileItRunsIsDeletedWhenItEnds)
{
    // A host that starts a second picker from inside the first one.
    CFolvaneInstance instance;
    QStringList outerPaths{"/outer"};
    QStringList innerPaths{"/inner"};
    QPointer<CFolvaneWidget> outer;
    QPointer<CFolvaneWidget> inner;
    show(&instance, &outerPaths, [&](CFolvaneWidget* dialog) {
        outer = dialog;
        // The inner Show_Dialog runs its own event loop inside the outer one and makes the
        // instance track the inner dialog. The outer one must outlive this, since its exec() is
        // still on the stack and would return into a deleted object.
        show(&instance, &innerPaths, [&](CFolvaneWidget* second) {
            inner = second;
            EXPECT_FALSE(outer.isNull()); // still running: not deleted
            instance.Close_Dialog();      // closes the newest one
        });
        EXPECT_FALSE(outer.isNull());
        EXPECT_TRUE(outer->isVisible());
        EXPECT_EQ(instance.widget(), inner.data());
        // The outer dialog is rejected directly because Close_Dialog now reaches only the inner
        // one.
        outer->reject();
    });
    EXPECT_TRUE(outer.isNull()); // nothing owned it any more once its exec returned
    EXPECT_FALSE(inner.isNull());
    EXPECT_EQ(instance.widget(), inner.data());
    // Each run keeps the list it was given. Both dialogs were cancelled, so neither list may
    // change or receive the other's entries.
    EXPECT_EQ(outerPaths, QStringList{"/outer"});
    EXPECT_EQ(innerPaths, QStringList{"/inner"});
}

TEST_F(InstanceTest, DialogDeletedWithItsParentIsNotDeletedAgain)
{
    auto parent = std::make_unique<QWidget>();
    CFolvaneInterface* object = Get_Class();
    auto* instance = static_cast<CFolvaneInstance*>(object);
    QStringList paths{"/kept"};
    show(
        instance, &paths,
        [&](CFolvaneWidget* dialog) {
            EXPECT_EQ(dialog->parentWidget(), parent.get());
            instance->Close_Dialog();
        },
        parent.get());
    EXPECT_EQ(paths, QStringList{"/kept"});
    ASSERT_NE(instance->widget(), nullptr);
    // Destroying a QWidget deletes its children, here the finished dialog. The instance must
    // notice this and report no widget; keeping the old address would make the calls below use a
    // deleted dialog.
    parent.reset();
    EXPECT_EQ(instance->widget(), nullptr);
    EXPECT_EQ(object->Get_Win_Id(), WId(0));
    object->Close_Dialog();
    // Releasing the instance now has no dialog left to delete; a second deletion of the same
    // object would corrupt memory.
    Release_Class(object);
}

// The picker dialog: where it reads its language, its fixed geometry and
// children, its closing rules, and the end of the process when its string
// table cannot be loaded (run in a copy of this program in a private folder).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

#include "base_ui/controls/commonbutton.h"
#include "base_ui/controls/indexcheckbutton.h"
#include "base_ui/tools/controlsetting.h"
#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfvtipsdialog.h"
#include "foundation/logstream.h"
#include "support/folvanewidgetprobe.h"

namespace {

// Checks the picker dialog in two ways: directly in this process, and by starting the test program
// again from a private folder. The direct tests build a dialog, wrap it in a probe that exposes
// its inner widgets and flags, and use execWith when the dialog must be running, since an action
// queued before exec() can only fire inside it. The process tests choose one scenario through an
// environment variable, and the disabled test at the end reads it and reports back through the
// exit code and output. Dialogs share g_pCurrentWidget and g_bStopLoad, so the order in which they
// are built and destroyed matters.
QString textOf(int id)
{
    return QString::fromStdString(CControlSetting::Get_Text(id));
}

// Sends both events straight to the widget, so no window has to be shown or lie under the pointer.
// pos is in the widget's own coordinates, and the handlers have finished by the time this returns.
void click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The buttons argument holds the state after the event, so a release of the single held button
    // passes NoButton, while the press passes the button itself.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Runs exec() on the dialog; once it runs, action gets its turn. A dialog
// still open after a long while is closed, so a broken test cannot hang.
int execWith(QDialog& dialog, const std::function<void()>& action)
{
    // The timer is queued before exec() and needs an event loop, so action runs when the dialog's
    // own loop starts. With the dialog as context object, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, action);
    // The watchdog timer has no context object and outlives this call, so it may fire during a
    // later test. The QPointer turns null when the dialog is destroyed, which makes that late call
    // do nothing.
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(20000, [guard] {
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the dialog was still open";
            // The code -1 differs from both Rejected (0) and Accepted (1), so a forced end cannot
            // pass for a result a test expects.
            guard->done(-1);
        }
    });
    return dialog.exec();
}

TEST(FolvaneWidgetRules, SettingsFileFollowsTheRiDudozFolder)
{
    // The folder is cut at the start of the last "RiDudoz" and "/UiCommonSetting.ini" is added.
    // The slash before the match stays, hence the double one: "D:/Prog/RiDudoz/bin" becomes
    // "D:/Prog/" and then "D:/Prog//UiCommonSetting.ini". Without a match the whole folder is kept
    // and a single slash results.
    const std::pair<const char*, const char*> cases[] = {
        {"D:/Prog/RiDudoz/bin", "D:/Prog//UiCommonSetting.ini"},
        {"D:/Suite/RiDudoz/x/RiDudoz/bin", "D:/Suite/RiDudoz/x//UiCommonSetting.ini"}, // the last one
        {"D:/Suite/ridudoz/bin", "D:/Suite/ridudoz/bin/UiCommonSetting.ini"},          // case-sensitive
        {"/opt/RiDudozTools", "/opt//UiCommonSetting.ini"},                            // any occurrence
        {"/opt/app", "/opt/app/UiCommonSetting.ini"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFolvaneWidget::settingsFileForHostDir(QString::fromUtf8(c.first)),
                  QString::fromUtf8(c.second))
            << c.first;
    }
}

TEST(FolvaneWidgetRules, TableFollowsTheLanguage)
{
    // Language names are matched exactly. A known name in the wrong case, such as "chinese", ends
    // at the English table just as an unknown one does.
    const std::pair<const char*, const char*> cases[] = {
        {"Chinese", "://configs/Chinese/xml-folvane-text.xml"},
        {"Complex", "://configs/TradChinese/xml-folvane-text.xml"},
        {"English", "://configs/English/xml-folvane-text.xml"},
        {"chinese", "://configs/English/xml-folvane-text.xml"},
        {"Klingon", "://configs/English/xml-folvane-text.xml"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFolvaneWidget::tablePathForLanguage(QString::fromUtf8(c.first)),
                  QString::fromUtf8(c.second))
            << c.first;
        // Paths that start with a colon name Qt resources, so this also proves that the table is
        // built into the program.
        EXPECT_TRUE(QFile::exists(QString::fromUtf8(c.second))) << c.second;
    }
}

TEST(FolvaneWidget, MultiSelectDialogGeometryAndChildren)
{
    // The first argument arrives as showFiles, 0 here, and the second as the check mode. This
    // constructor selects multi-selection and builds the child widgets at once, unlike the default
    // one.
    CFolvaneWidget dialog(0, CHECK_DIR_ONLY);
    CFolvaneWidgetProbe probe(dialog);
    EXPECT_EQ(g_pCurrentWidget.load(), &dialog);
    EXPECT_FALSE(g_bStopLoad.load());
    EXPECT_EQ(dialog.size(), QSize(500, 512));
    // The width is fixed at 500, while the height may differ from 512 by one pixel either way.
    EXPECT_EQ(dialog.minimumSize(), QSize(500, 511));
    EXPECT_EQ(dialog.maximumSize(), QSize(500, 513));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    // Qt::Dialog contains the Qt::Window bit, so testing with a plain & would also succeed for an
    // ordinary window. Masking out the type and comparing it whole tells them apart.
    EXPECT_EQ(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_TRUE(dialog.hasMouseTracking());
    EXPECT_EQ(probe.showFiles(), 0);
    EXPECT_EQ(probe.checkMode(), CHECK_DIR_ONLY);
    EXPECT_EQ(probe.multiSelect(), 1);

    // A wrong count must stop the test here because the loop indexes the rows. Rows are 22 pixels
    // apart and the display area is 440 high, so 20 rows fill it and row 20 starts at y = 440,
    // just past its lower edge.
    ASSERT_EQ(probe.items().size(), 21u);
    for (int i = 0; i < 21; ++i) {
        CFolvaneItem* item = probe.items()[i];
        EXPECT_EQ(item->index(), i);
        EXPECT_EQ(item->pos(), QPoint(0, 22 * i));
        EXPECT_TRUE(item->isHidden());
        EXPECT_EQ(item->parentWidget(), probe.displayArea());
    }
    ASSERT_NE(probe.titleBar(), nullptr);
    EXPECT_EQ(probe.titleBar()->geometry(), QRect(0, 0, 500, 30));
    EXPECT_EQ(probe.titleBar()->getTitle(), textOf(970524));
    // The bands meet without a gap: the title bar ends at 30, the display area at 30 + 440 = 470,
    // and the operation bar at 470 + 42 = 512, the dialog's height. The horizontal bar starts at
    // 448 and also ends at 470, so it covers the last 22 pixels of the display area when shown.
    EXPECT_EQ(probe.operBar()->geometry(), QRect(0, 470, 500, 42));
    EXPECT_EQ(probe.displayArea()->geometry(), QRect(1, 30, 485, 440));
    EXPECT_EQ(probe.hScrollbar()->geometry(), QRect(1, 448, 485, 22));
    EXPECT_TRUE(probe.hScrollbar()->isHidden());
    EXPECT_EQ(probe.thumbRect(), QRect(488, 31, 10, 440));

    // Bottom to top: operation bar, title bar, display area, horizontal bar.
    const QObjectList children = dialog.children();
    // Qt paints sibling widgets in the order of the child list, so a higher index means nearer to
    // the top.
    const auto at = [&](QObject* child) { return children.indexOf(child); };
    EXPECT_LT(at(probe.operBar()), at(probe.titleBar()));
    EXPECT_LT(at(probe.titleBar()), at(probe.displayArea()));
    EXPECT_LT(at(probe.displayArea()), at(probe.hScrollbar()));
}

TEST(FolvaneWidget, SingleSelectDialogGetsItsChildrenLater)
{
    CFolvaneWidget dialog;
    CFolvaneWidgetProbe probe(dialog);
    EXPECT_EQ(probe.multiSelect(), 0);
    EXPECT_EQ(probe.checkMode(), CHECK_ALL);
    EXPECT_EQ(probe.showFiles(), 1);
    EXPECT_TRUE(probe.items().empty());
    EXPECT_EQ(probe.titleBar(), nullptr);
    dialog.setTitle(QStringLiteral("ignored")); // no title bar yet: nothing happens
    dialog.setWindowMode();
    EXPECT_EQ(dialog.windowTitle(), textOf(970528));

    // This call both stores showFiles and creates the rows and bars that the default constructor
    // left out. Code that touches the title bar or the rows has to come after it.
    dialog.setSingleMode(0);
    EXPECT_EQ(probe.showFiles(), 0);
    ASSERT_EQ(probe.items().size(), 21u);
    EXPECT_EQ(probe.titleBar()->getTitle(), textOf(970524));
    // Rows without check boxes: the icon takes the check box's place.
    probe.setRows(1);
    EXPECT_EQ(probe.items()[0]->iconRect().x(), 23 + 21 + 19);
}

TEST(FolvaneWidget, WindowModeTitlesTheWindowWithTheTitleBar)
{
    CFolvaneWidget dialog(1, CHECK_ALL);
    dialog.setTitle(QStringLiteral("Pick places"));
    dialog.setWindowMode();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pick places"));
    const int type = int(dialog.windowFlags() & Qt::WindowType_Mask);
    // Qt may add the Window bit by itself to a widget without a parent, so both values are
    // accepted. What matters is that the Dialog type is gone.
    EXPECT_TRUE(type == 0 || type == Qt::Window) << type; // no longer a dialog
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);

    CFolvaneWidget plain(1, CHECK_ALL);
    plain.setWindowMode();
    // With a title bar present but no setTitle call, the window takes the bar's initial text
    // 970524. The dialog without children above falls back to 970528 instead.
    EXPECT_EQ(plain.windowTitle(), textOf(970524));
}

TEST(FolvaneWidget, CurrentDialogIsTheNewestAndNeverDangles)
{
    auto first = std::make_unique<CFolvaneWidget>(1, CHECK_ALL);
    EXPECT_EQ(g_pCurrentWidget.load(), first.get());
    {
        CFolvaneWidget second(1, CHECK_ALL);
        EXPECT_EQ(g_pCurrentWidget.load(), &second);
        // Set by hand so that the check after the next construction proves a change from true to
        // false.
        g_bStopLoad = true;
        CFolvaneWidget third(1, CHECK_ALL);
        EXPECT_FALSE(g_bStopLoad.load()); // every construction clears it
    }
    // The two inner dialogs are gone, and the pointer is null although first is still alive:
    // destroying the current dialog does not hand the role back to an older one.
    EXPECT_EQ(g_pCurrentWidget.load(), nullptr);
    first.reset();
    EXPECT_TRUE(g_bStopLoad.load()); // set by every destructor
}

TEST(FolvaneWidget, EscapeNeverClosesIt)
{
    CFolvaneWidget dialog(1, CHECK_ALL);
    const int result = execWith(dialog, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        // QDialog rejects itself on Escape by default. Here the key is consumed and the dialog
        // stays open, so accept() is needed to leave exec().
        EXPECT_TRUE(escape.isAccepted());
        EXPECT_TRUE(dialog.isVisible());
        dialog.accept();
    });
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST(FolvaneWidget, CloseButtonsAndTheHostRejectIt)
{
    // Each entry triggers one way of closing from inside the running dialog. The title bar's
    // signal is emitted directly, so the test does not depend on where the close button is drawn.
    const std::vector<std::pair<const char*, std::function<void(CFolvaneWidgetProbe&, CFolvaneWidget&)>>>
        ways = {
            {"title bar", [](CFolvaneWidgetProbe& p, CFolvaneWidget&) { emit p.titleBar()->sig_closed(); }},
            {"cancel", [](CFolvaneWidgetProbe& p, CFolvaneWidget&) { p.operBar()->slt_btnCancelClicked(); }},
            {"host", [](CFolvaneWidgetProbe&, CFolvaneWidget& d) { d.closeFromHost(); }},
            {"window manager", [](CFolvaneWidgetProbe&, CFolvaneWidget& d) { d.close(); }},
        };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        CFolvaneWidget dialog(1, CHECK_ALL);
        CFolvaneWidgetProbe probe(dialog);
        EXPECT_EQ(execWith(dialog, [&] { way.second(probe, dialog); }), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(FolvaneWidget, ClosingWhileLoadingShowsTheHintInstead)
{
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    int hints = 0;
    const int result = execWith(dialog, [&] {
        // No folder is being loaded in this test, so the loading flag is set through the probe and
        // the disabled look is applied with a separate call.
        probe.setLoading(true);
        dialog.setLoadingState(true);
        // Each close shows a new hint over the picker, which stays open.
        for (const auto& close : std::vector<std::function<void()>>{
                 [&] { emit probe.titleBar()->sig_closed(); }, [&] { dialog.close(); }}) {
            QPointer<CFVTipsDialog> previous = probe.tipsDialog();
            // The timer must be queued before close() is called, so that it can fire while that
            // call is still waiting on the hint. Closing the hint from here lets close() return
            // and the loop go on.
            QTimer::singleShot(0, [&] {
                CFVTipsDialog* tips = probe.tipsDialog();
                ASSERT_NE(tips, nullptr);
                EXPECT_TRUE(tips->isVisible());
                EXPECT_EQ(tips->windowModality(), Qt::WindowModal);
                EXPECT_EQ(tips->parentWidget(), &dialog);
                ++hints;
                tips->closewidget();
            });
            close();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(previous.isNull()); // the earlier hint was destroyed
        }
        // The host's close ends the loading state and the hint, and rejects.
        QTimer::singleShot(0, [&] { dialog.closeFromHost(); });
        emit probe.titleBar()->sig_closed();
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // Only the two closes in the loop count a hint. The third hint is ended by closeFromHost(),
    // whose timer does not touch the counter.
    EXPECT_EQ(hints, 2);
    EXPECT_EQ(probe.tipsDialog(), nullptr);
    for (CFolvaneItem* item : probe.items()) {
        EXPECT_FALSE(item->isItemDisabled());
    }
}

TEST(FolvaneWidget, LoadingStateDisablesRowsCheckBoxAndButtons)
{
    CFolvaneWidget dialog(1, CHECK_ALL);
    CFolvaneWidgetProbe probe(dialog);
    const QList<CCommonButton*> buttons = probe.operBar()->findChildren<CCommonButton*>();
    // Both buttons are indexed below, so any other number has to end the test here.
    ASSERT_EQ(buttons.size(), 2);
    CIndexCheckButton* box = probe.operBar()->findChild<CIndexCheckButton*>();
    ASSERT_NE(box, nullptr);
    CCommonButton* close = probe.titleBar()->findChild<CCommonButton*>();
    ASSERT_NE(close, nullptr);

    dialog.setLoadingState(true);
    for (CFolvaneItem* item : probe.items()) {
        EXPECT_TRUE(item->isItemDisabled());
    }
    EXPECT_FALSE(box->isEnabled());
    for (CCommonButton* button : buttons) {
        EXPECT_EQ(button->state(), CCommonButton::STATE_DISABLED);
    }
    // Closing has to stay possible while loading, since that is the path which shows the hint.
    EXPECT_NE(close->state(), CCommonButton::STATE_DISABLED); // the close button stays active
    // Clicking both buttons covers the OK button whichever of the two it is.
    QSignalSpy ok(probe.operBar(), &COperBar::sig_ok);
    click(buttons[0], QPoint(5, 5));
    click(buttons[1], QPoint(5, 5));
    EXPECT_EQ(ok.count(), 0);

    dialog.setLoadingState(false);
    for (CFolvaneItem* item : probe.items()) {
        EXPECT_FALSE(item->isItemDisabled());
    }
    EXPECT_TRUE(box->isEnabled());
    for (CCommonButton* button : buttons) {
        EXPECT_EQ(button->state(), CCommonButton::STATE_NORMAL);
    }
}

TEST(FolvaneWidget, ResultPathsAreCopied)
{
    CFolvaneWidget dialog(1, CHECK_ALL);
    // The old entry must be gone afterwards, which shows that the list is replaced and not
    // appended to. A null pointer is accepted and ignored.
    QStringList out = {QStringLiteral("old")};
    dialog.getResultPaths(&out);
    EXPECT_TRUE(out.isEmpty());
    dialog.getResultPaths(nullptr);
}

// The scenarios below run in a copy of this program placed in a private
// folder, so that the host folder, its settings file and its log are private.
class FolvaneWidgetProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Places this program at relative (a folder path) and runs one scenario there.
    QProcess::ExitStatus run(const QString& relative, const QByteArray& scenario, int* exitCode,
                             QByteArray* output)
    {
        const QString folder = m_dir.path() + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/folvane_ui_tests");
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        // A hard link keeps the copy cheap; its own path is what the program sees.
        if (::link(self.constData(), QFile::encodeName(program).constData()) != 0) {
            EXPECT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FOLVANE_UI_SCENARIO"), QString::fromUtf8(scenario));
        process.setProcessEnvironment(env);
        // Failure messages of the child may come through either channel. Merging them lets one
        // readAll() return everything for the parent's own failure text.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The filter names the one scenario test. It is disabled, so without the first switch the
        // child would run no test at all and still exit with 0.
        process.start(program, {QStringLiteral("--gtest_also_run_disabled_tests"),
                                QStringLiteral("--gtest_filter=FolvaneWidgetChild.DISABLED_Scenario")});
        EXPECT_TRUE(process.waitForFinished(120000));
        *exitCode = process.exitCode();
        *output = process.readAll();
        return process.exitStatus();
    }

    void writeSettings(const QString& relative, const QByteArray& language)
    {
        const QString file =
            m_dir.path() + QLatin1Char('/') + relative + QStringLiteral("/UiCommonSetting.ini");
        // Settings are written before run() creates the program's folder, so the path may not
        // exist yet.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CommonSetting]\nLanguage=" + language + "\n");
    }

    QTemporaryDir m_dir;
};

TEST_F(FolvaneWidgetProcess, LanguageFromTheHostsSettingsFile)
{
    struct Case
    {
        const char* folder;
        const char* settingsAt;
        const char* language;
        const char* title;
    };
    // The title shows which table was loaded. For "a/RiDudoz/bin" the file is looked for in "a",
    // so English applies. In case c the file lies beside the program, where it is not looked for,
    // and the title is the same as in case f without a file. In case d the lower-case folder name
    // does not match, so the file beside the program does count.
    const Case cases[] = {
        {"a/RiDudoz/bin", "a", "English", "Scan at specified location"},
        {"b/RiDudoz/bin", "b", "Complex", "指定位置掃描"},
        {"c/RiDudoz/bin", "c/RiDudoz/bin", "English", "指定位置扫描"}, // beside the host is not read
        {"d/ridudoz/bin", "d/ridudoz/bin", "English", "Scan at specified location"},
        {"e/app", "e/app", "chinese", "Scan at specified location"},
        {"f/app", nullptr, nullptr, "指定位置扫描"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.settingsAt != nullptr) {
            writeSettings(QString::fromLatin1(c.settingsAt), c.language);
        }
        int code = -1;
        QByteArray output;
        // The expected title travels inside the scenario string. The child makes the comparison
        // itself, and a mismatch comes back as a non-zero exit code.
        EXPECT_EQ(run(QString::fromLatin1(c.folder), QByteArray("title:") + c.title, &code, &output),
                  QProcess::NormalExit);
        EXPECT_EQ(code, 0) << output.toStdString();
    }
}

TEST_F(FolvaneWidgetProcess, MissingTableEndsTheProcessWithFailure)
{
    int code = -1;
    QByteArray output;
    EXPECT_EQ(run(QStringLiteral("loud"), "no-table", &code, &output), QProcess::NormalExit);
    EXPECT_EQ(code, 1) << output.toStdString();
    // A failed test also makes the child exit with 1, so the code alone proves little. The missing
    // message shows that the process ended inside the constructor.
    EXPECT_FALSE(output.contains("scenario went on")) << output.toStdString();
    QFile log(m_dir.path() + QStringLiteral("/loud/Log.out"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log is stored as 16-bit units, so the number of characters passed on is half the number
    // of bytes.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("[ERROR]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<CFolvaneWidget::Load_Xml>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("load xml-folvane-text.xml fails, ErrNum:")))
        << text.toStdString();

    // Below the ERROR level the process still ends, without a line.
    EXPECT_EQ(run(QStringLiteral("quiet"), "no-table-level-0", &code, &output), QProcess::NormalExit);
    EXPECT_EQ(code, 1) << output.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/quiet/Log.out")));
}

} // namespace

// Runs only inside the copies made above.
TEST(FolvaneWidgetChild, DISABLED_Scenario)
{
    const QByteArray scenario = qgetenv("FOLVANE_UI_SCENARIO");
    if (scenario.startsWith("title:")) {
        CFolvaneWidget dialog(1, CHECK_ALL);
        CFolvaneWidgetProbe probe(dialog);
        EXPECT_EQ(probe.titleBar()->getTitle(), QString::fromUtf8(scenario.mid(6)));
    } else if (scenario.startsWith("no-table")) {
        // The log level must be set before the dialog is built, because the constructor is where
        // the error would be logged.
        if (scenario == "no-table-level-0") {
            ZT::LogStream::SetLevel(0);
        }
        // Unregisters the built-in tables so that the load in the constructor fails. Qt requires
        // this macro to be used outside any namespace, so this test cannot move into the unnamed
        // one above.
        Q_CLEANUP_RESOURCE(configs);
        CFolvaneWidget dialog(1, CHECK_ALL);
        ADD_FAILURE() << "scenario went on";
    }
}

/*
 * Builds the picker dialog, loads its texts, fills its first rows and ends it. construct() runs
 * first in both constructors because the steps after it use m_pModel. The multi-select constructor
 * then creates the child widgets at once, while the single-select dialog has none until
 * setSingleMode. initRoots binds rows to those widgets, whose signals reach the slots connected in
 * buildChildren. While the model is loading, slt_close and closeEvent show a hint instead of
 * closing; closeFromHost stops the load and closes regardless.
 */
#include "folvane_ui/cfolvanewidget.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <cerrno>
#include <cstdlib>

#include "base_ui/tools/controlsetting.h"
#include "base_ui/tools/ztstringpool.h"
#include "base_ui/utils/commonutils.h"
#include "folvane_ui/cdisplayareawidget.h"
#include "folvane_ui/cfolvaneitem.h"
#include "folvane_ui/cfvtipsdialog.h"
#include "folvane_ui/chscrollbarwidget.h"
#include "folvane_ui/coperbar.h"
#include "folvane_ui/ctitlebar.h"
#include "folvane_ui/foldertreemodel.h"
#include "folvane_ui/pickergeometry.h"
#include "foundation/log.h"
#include "foundation/logstream.h"

std::atomic<CFolvaneWidget*> g_pCurrentWidget{nullptr};
std::atomic<bool> g_bStopLoad{false};

CFolvaneWidget::CFolvaneWidget(int showFiles, int checkMode, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    construct();
    m_pModel->setShowFiles(showFiles);
    // The modes must be in the model before initUI, because buildChildren copies the check mode
    // from rules() into the row widgets.
    m_pModel->setModes(1, checkMode);
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo_tray.ico")));
    setAttribute(Qt::WA_MouseTracking);
    setFixedDialogSize();
    // The signal is emitted on the loader thread. The default connection type then queues the slot
    // to the dialog's own thread, where touching widgets is allowed; a direct connection would run
    // it on the loader thread.
    connect(this, &CFolvaneWidget::sig_addFininsh, this, &CFolvaneWidget::slt_addFinish);
    initUI();
}

CFolvaneWidget::CFolvaneWidget(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    construct();
    m_pModel->setShowFiles(1);
    m_pModel->setModes(0, 2);
    setAttribute(Qt::WA_MouseTracking);
    setFixedDialogSize();
    connect(this, &CFolvaneWidget::sig_addFininsh, this, &CFolvaneWidget::slt_addFinish);
}

// A one-pixel range in height, not a fixed size, as the dialog has always had.
void CFolvaneWidget::setFixedDialogSize()
{
    // With the 500 x 512 dialog the width is fixed at 500 and the height may be 511 to 513; resize
    // picks the middle.
    setMaximumSize(folvane::kDialogWidth, folvane::kDialogHeight + 1);
    setMinimumSize(folvane::kDialogWidth, folvane::kDialogHeight - 1);
    resize(folvane::kDialogWidth, folvane::kDialogHeight);
}

// The steps both constructors share before the window is set up.
void CFolvaneWidget::construct()
{
    g_pCurrentWidget = this;
    // Clears the true that an earlier dialog's destructor or closeFromHost left behind.
    g_bStopLoad = false;
    // The loader thread reports through the queued connection below.
    m_pModel = std::make_unique<CFolderTreeModel>([this] { emit sig_addFininsh(); });
    Load_Xml();
    // The Desktop's name from this dialog's own string table, so a load never reads
    // the process-wide pool that a later dialog may reload.
    m_pModel->setDesktopName(QString::fromStdString(CControlSetting::Get_Text(970529)));
    setAttribute(Qt::WA_NoSystemBackground);
}

CFolvaneWidget::~CFolvaneWidget()
{
    closeHint();
    g_bStopLoad = true;
    // The loader thread ends with the model (its loader's destructor), while this
    // dialog, which it reports to, is still a whole QObject.
    // Nothing may reach a dialog that is gone.
    CFolvaneWidget* self = this;
    // Clears the pointer only if it still names this dialog; when a later dialog has registered
    // itself, the exchange fails and that entry stays.
    g_pCurrentWidget.compare_exchange_strong(self, nullptr);
}

QString CFolvaneWidget::settingsFileForHostDir(const QString& hostDir)
{
    // Searches from the end, so the last occurrence counts, and it may be just part of a folder
    // name. "/opt/RiDudoz/bin" gives "/opt/" plus "/UiCommonSetting.ini"; the doubled slash reads
    // as one in a POSIX path. Without a match the file is looked for in hostDir itself.
    const int at = hostDir.lastIndexOf(QStringLiteral("RiDudoz"), -1, Qt::CaseSensitive);
    if (at >= 0) {
        return hostDir.left(at) + QStringLiteral("/UiCommonSetting.ini");
    }
    return QStringLiteral("%1/UiCommonSetting.ini").arg(hostDir);
}

// The words are compared exactly, case included, and any other word gets the English table. A
// missing setting does not end up there, since Load_Xml turns an empty language into "Chinese"
// first.
QString CFolvaneWidget::tablePathForLanguage(const QString& language)
{
    if (language == QLatin1String("Chinese")) {
        return QStringLiteral("://configs/Chinese/xml-folvane-text.xml");
    }
    if (language == QLatin1String("Complex")) {
        return QStringLiteral("://configs/TradChinese/xml-folvane-text.xml");
    }
    return QStringLiteral("://configs/English/xml-folvane-text.xml");
}

void CFolvaneWidget::Load_Xml()
{
    QString language;
    const QString settings = settingsFileForHostDir(CommonUtils::Get_App_Dir());
    CommonUtils::GetIniString(settings, QStringLiteral("CommonSetting"), QStringLiteral("Language"),
                              &language);
    if (language.isEmpty()) {
        language = QStringLiteral("Chinese");
    }
    if (CZtStringPool::LoadXml(tablePathForLanguage(language)) < 0) {
        // Taken before the log call, which may itself change errno.
        const int err = errno;
        ZT_LOG_ERROR("CFolvaneWidget::Load_Xml") << "load xml-folvane-text.xml fails, ErrNum:" << err;
        // Without its texts the picker cannot run; the failure must not read as success.
        std::exit(1);
    }
}

void CFolvaneWidget::initUI()
{
    buildChildren(true);
}

void CFolvaneWidget::initSingleUI()
{
    buildChildren(false);
}

void CFolvaneWidget::buildChildren(bool multiSelect)
{
    m_pTitleBar = new CTitleBar(this);
    m_pTitleBar->move(0, 0);
    connect(m_pTitleBar, &CTitleBar::sig_closed, this, &CFolvaneWidget::slt_close);

    m_pOperBar = new COperBar(this);
    // m_nViewHeight still has its initial full height here. updateHScrollbar later shrinks it for
    // the horizontal bar without moving the operation bar.
    m_pOperBar->move(0, m_nViewHeight + folvane::kViewTop);
    connect(m_pOperBar, &COperBar::sig_ok, this, &CFolvaneWidget::slt_getCheckPath);
    connect(m_pOperBar, &COperBar::sig_hidefile, this, &CFolvaneWidget::slt_showHideFiles);
    connect(m_pOperBar, &COperBar::sig_close, this, &CFolvaneWidget::slt_close);

    m_pDisplayArea = new CDisplayAreaWidget(this);
    m_pDisplayArea->move(folvane::kViewLeft, folvane::kViewTop);

    m_pHScrollbar = new CHScrollbarWidget(this);
    m_pHScrollbar->move(folvane::kViewLeft, folvane::kHBarTop);
    connect(m_pHScrollbar, &CHScrollbarWidget::sig_barMove, this, &CFolvaneWidget::slt_moveHBar);
    m_pHScrollbar->hide();

    // syncVScrollbar later changes just the top and height of this rectangle, so its x and width
    // stay as set here.
    m_pVThumbRect = std::make_unique<QRect>(folvane::kVThumbX, folvane::kViewTop + 1, folvane::kVThumbWidth,
                                            folvane::kViewHeight);
    m_pVTrackRect = std::make_unique<QRect>(folvane::kVTrackX, folvane::kViewTop, folvane::kVTrackWidth,
                                            folvane::kViewHeight);

    m_vecItems.clear();
    m_vecItems.reserve(folvane::kItemCount);
    for (int i = 0, y = 0; i < folvane::kItemCount; ++i, y += folvane::kRowHeight) {
        auto* item = new CFolvaneItem(m_pDisplayArea);
        // The index must equal the widget's position in m_vecItems: slt_openOrCloseDir stores the
        // reported itemIndex, and loadingItem() uses it to find the widget that carries the
        // animation.
        item->setIndex(i);
        // Each branch hands over one value and leaves the other at CFolvaneItem's default of 1:
        // the multi-select flag in the first, the check mode in the second.
        if (multiSelect) {
            item->setCheckMode(m_pModel->rules().nCheckMode);
        } else {
            item->setMultiSelect(m_pModel->rules().nMultiSelect);
        }
        item->move(0, y);
        connect(item, &CFolvaneItem::sig_currentPath, this, &CFolvaneWidget::slt_openOrCloseDir);
        connect(item, &CFolvaneItem::sig_setCheck, this, &CFolvaneWidget::slt_setItemState);
        connect(item, &CFolvaneItem::sig_singlePath, this, &CFolvaneWidget::slt_getSinglePath);
        item->hide();
        m_vecItems.push_back(item);
    }

    m_pTitleBar->stackUnder(m_pDisplayArea);
    m_pDisplayArea->stackUnder(m_pOperBar);
    m_pDisplayArea->stackUnder(m_pHScrollbar);
}

// Creates the child widgets on each call, so call it once, and before setTitle and initRoots. The
// modes go first because buildChildren reads them; the check mode stays as the constructor set it.
void CFolvaneWidget::setSingleMode(int showFiles)
{
    m_pModel->setModes(0, m_pModel->rules().nCheckMode);
    m_pModel->setShowFiles(showFiles);
    initSingleUI();
}

void CFolvaneWidget::setTitle(QString text)
{
    // The title bar exists only after buildChildren; a title set earlier is dropped.
    if (m_pTitleBar != nullptr) {
        m_pTitleBar->setTitle(text);
    }
}

void CFolvaneWidget::setSuffixFilter(QStringList suffixes)
{
    m_pModel->setSuffixFilter(suffixes);
}

void CFolvaneWidget::initRoots()
{
    // Rows are measured with the font they are painted with.
    m_pModel->setFont(CFolvaneItem::rowFont());
    const CFolderTreeModel::Expansion expansion = m_pModel->buildRootItems();
    relayoutRows();
    // No expander was clicked, so the index is set by hand. slt_addFinish uses the same index to
    // stop the animation and then enables the controls again.
    if (expansion == CFolderTreeModel::Expansion::Testing) {
        // Some rows take their kinds when their tests are in; the animation runs on the top row widget.
        m_nLoadingItemIndex = 0;
        showLoadingState();
    }
}

void CFolvaneWidget::setWindowMode()
{
    Qt::WindowFlags flags = windowFlags();
    // Qt::Tool is a combined value that contains the Qt::Window and Qt::Dialog bits, so this
    // clears those too. A dialog without a parent remains a window whatever its flags.
    flags &= ~Qt::WindowFlags(Qt::Tool);
    // Qt hides a widget whose window flags are set, so the dialog has to be shown after this call.
    setWindowFlags(flags);
    setWindowTitle(m_pTitleBar != nullptr ? m_pTitleBar->getTitle()
                                          : QString::fromStdString(CControlSetting::Get_Text(970528)));
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo_tray.ico")));
}

// Replaces the caller's list with a copy. slt_getCheckPath fills m_listResult just before
// accept(), so a dialog that was only cancelled yields an empty list.
void CFolvaneWidget::getResultPaths(QStringList* out)
{
    if (out != nullptr) {
        *out = m_listResult;
    }
}

void CFolvaneWidget::closeFromHost()
{
    g_bStopLoad = true;
    // Read before the stop, which ends the load. As slt_addFinish will not run for a stopped load,
    // its clean-up of the animation and the disabled controls is done below.
    const bool wasLoading = m_pModel->loading();
    // Joins the loader; what it listed before the stop stays in the tree, and it will not report.
    m_pModel->stopLoad();
    if (wasLoading) {
        if (CFolvaneItem* item = loadingItem()) {
            item->showLoading(false);
        }
        setLoadingState(false);
    }
    closeHint();
    QDialog::reject();
}

void CFolvaneWidget::setLoadingState(bool disabled)
{
    if (m_pOperBar != nullptr) {
        m_pOperBar->setDisabledState(disabled);
    }
    // Covers hidden row widgets as well, since a later binding may show them.
    for (CFolvaneItem* item : m_vecItems) {
        item->setItemDisabled(disabled);
    }
}

void CFolvaneWidget::slt_close()
{
    if (m_pModel->loading()) {
        closeHint();
        m_pTipsDialog = new CFVTipsDialog(this);
        m_pTipsDialog->setAttribute(Qt::WA_DeleteOnClose);
        // exec() runs a nested event loop, so the load can finish or closeFromHost can run before
        // it returns. The hint may be deleted by then, hence nothing uses it afterwards.
        m_pTipsDialog->exec();
        return;
    }
    QDialog::reject();
}

void CFolvaneWidget::closeEvent(QCloseEvent* event)
{
    if (m_pModel->loading()) {
        event->ignore();
        slt_close();
        return;
    }
    QDialog::closeEvent(event);
}

void CFolvaneWidget::keyPressEvent(QKeyEvent* event)
{
    // QDialog would turn Escape into reject(), which skips the loading check made in slt_close and
    // closeEvent.
    if (event->key() == Qt::Key_Escape) {
        return; // the picker closes only through its buttons
    }
    QDialog::keyPressEvent(event);
}

void CFolvaneWidget::initLog()
{
    ZT::Log::SetLogName(L"folvane_log");
    ZT::Log::SetStageCount(2);
    ZT::Log::SetEncoding(1);
    ZT::LogStream::SetLevel(5);
}

bool CFolvaneWidget::is64BitSystem()
{
    return CommonUtils::is64BitSystem();
}

void CFolvaneWidget::closeHint()
{
    // The QPointer turns null once the hint is deleted, by its own WA_DeleteOnClose or here, so
    // repeated calls do nothing. reject() ends the hint's exec() loop before the object goes.
    if (m_pTipsDialog) {
        m_pTipsDialog->reject();
        delete m_pTipsDialog.data();
    }
}

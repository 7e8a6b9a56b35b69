#pragma once
// The picker: a frameless 500 x 512 dialog with a title bar, a view of tree
// rows shown through 21 reused row widgets, hand-drawn scroll bars and an
// operation bar. The tree it shows is its CFolderTreeModel's.
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "folvane_ui/cfvtipsdialog.h"
#include "folvane_ui/pickergeometry.h"
#include "folvane_ui/vscrollposition.h"
#include "folvane_ui/wheelsteps.h"

class CDisplayAreaWidget;
class CFolderTreeModel;
class CFolvaneItem;
class CHScrollbarWidget;
class COperBar;
class CTitleBar;

class CFolvaneWidget;
// Kept under their documented names as a trace of the last dialog and its stop request;
// nothing reads them: a load stops through its own CFolderLoader, which the model owns.
extern std::atomic<CFolvaneWidget*> g_pCurrentWidget;
extern std::atomic<bool> g_bStopLoad;

class CFolvaneWidget : public QDialog
{
    Q_OBJECT

public:
    // The multi-select dialog, complete with its child widgets.
    CFolvaneWidget(int showFiles, int checkMode, QWidget* parent = nullptr);
    // The single-select dialog; its child widgets come with setSingleMode.
    explicit CFolvaneWidget(QWidget* parent = nullptr);
    ~CFolvaneWidget() override;

    void setSingleMode(int showFiles);
    void setTitle(QString text);
    void setSuffixFilter(QStringList suffixes);
    void initRoots();
    void setWindowMode();
    void getResultPaths(QStringList* out);
    // The host's way to end the dialog at any moment.
    void closeFromHost();
    void setLoadingState(bool disabled);

    void initLog();
    static bool is64BitSystem();

    // The settings file that the language is read from, for the host's folder.
    static QString settingsFileForHostDir(const QString& hostDir);
    // The string table of a language word.
    static QString tablePathForLanguage(const QString& language);

signals:
    void sig_addFininsh();

public slots:
    void slt_close();

private slots:
    void slt_openOrCloseDir(bool open, int row, int itemIndex);
    void slt_setItemState(bool checked, int row);
    void slt_getCheckPath();
    void slt_getSinglePath(int row);
    void slt_showHideFiles(bool show);
    void slt_moveHBar();
    void slt_addFinish();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A window manager's close follows the rule of the title bar's close button.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class CFolvaneWidgetProbe; // tests and benchmarks
    friend class CFolvaneTreeProbe;   // tests and benchmarks of loading, marks and refresh

    void construct();
    void setFixedDialogSize();
    void Load_Xml();
    void initUI();
    void initSingleUI();
    void buildChildren(bool multiSelect);

    // Row binding and scrolling.
    void updateHScrollbar();
    // The one place the thumb's mirrors of the vertical position are refreshed:
    // takes the rows and the layout into the position and derives the content
    // height, the thumb and the percent from it. Returns the percent. The first
    // row, its shift and the widgets in use are the binding's (updateItems).
    int syncVScrollbar();
    void initVScrollbar() { syncVScrollbar(); }
    void updateVScrollbar() { syncVScrollbar(); }
    void updateItems();
    bool rowsOverflow() const;
    // Pixels by which the widest row overhangs the horizontal bar's view.
    int hOverhang() const;
    void wheelVertical(int angleDelta);
    void wheelHorizontal(int angleDelta);
    void bindItem(int itemIndex, int row, int y);
    void hideItem(int itemIndex);
    // The rows changed: the content height, both bars, then the row widgets.
    void relayoutRows();

    // The row widget that reported the last expander click; null when there is none.
    CFolvaneItem* loadingItem() const;
    // Controls disabled and the animation on the loading row widget, while the loader thread works.
    void showLoadingState();
    // Closes and frees the hint of the close button, when it is shown.
    void closeHint();

    // The tree, its rows and its loader; the dialog shows and forwards.
    std::unique_ptr<CFolderTreeModel> m_pModel;
    int m_nLoadingItemIndex = 0;
    QPointer<CFVTipsDialog> m_pTipsDialog; // Qt child while it is shown
    CTitleBar* m_pTitleBar = nullptr;      // Qt children from here
    COperBar* m_pOperBar = nullptr;
    CDisplayAreaWidget* m_pDisplayArea = nullptr;
    CHScrollbarWidget* m_pHScrollbar = nullptr;
    std::vector<CFolvaneItem*> m_vecItems; // children of the display area
    QString m_strBgColor = QString::fromLatin1(folvane::kBackgroundColor);
    QString m_strTrackColor = QString::fromLatin1(folvane::kBarFillColor);
    QString m_strThumbColor = QString::fromLatin1(folvane::kBarLineColor);
    std::unique_ptr<QRect> m_pVThumbRect;
    std::unique_ptr<QRect> m_pVTrackRect;
    bool m_bVThumbDragging = false;
    bool m_bVScrollVisible = false;
    bool m_bHScrollVisible = false;
    int m_nContentHeight = 0;
    int m_nPressOffset = 0;
    // The vertical position; the thumb's numbers, the percent, the first row,
    // the shift and the widgets in use are derived from it.
    CVScrollPosition m_vPosition;
    int m_nScrollPercent = 0;
    int m_nThumbHeight = 0;
    int m_nThumbY = folvane::kViewTop;
    int m_nFirstRow = 0;
    int m_nItemsInUse = folvane::kItemCount;
    int m_nRowShift = 0;
    int m_nMoveCount = 0;
    int m_nMaxRowWidth = folvane::kRowWidth;
    int m_nViewHeight = folvane::kViewHeight;
    int m_nRowsVisible = folvane::kItemCount;
    int m_nRowsNoShift = folvane::kItemCount - 1;
    int m_nHOffset = 0;
    CWheelSteps m_wheelVertical;
    CWheelSteps m_wheelHorizontal;
    QStringList m_listResult;
    QString m_strSinglePath;
};

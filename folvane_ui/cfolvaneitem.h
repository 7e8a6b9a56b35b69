#pragma once
// One 485 x 22 tree row: expander, tri-state check box, icon and name. The
// dialog reuses 21 of them for any number of rows; a row keeps only copies of
// the node it shows and reports clicks by row index.
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "folvane_ui/pickergeometry.h"
#include "folvane_ui/rowmeasure.h"

class QFileIconProvider;
class QLabel;
class QMovie;
struct TreeNode;

class CFolvaneItem : public QWidget
{
    Q_OBJECT

public:
    explicit CFolvaneItem(QWidget* parent = nullptr);
    ~CFolvaneItem() override;

    void setCheckMode(int checkMode) { m_nCheckMode = checkMode; }
    void setMultiSelect(int multiSelect) { m_nMultiSelect = multiSelect; }
    void setIndex(int index) { m_nIndex = index; }
    void setItemDisabled(bool disabled) { m_bDisabled = disabled; }
    void setSelected(bool selected) { m_bSelected = selected; }

    // Copies the node of the visible row, picks its icon, lays out and repaints.
    void setNode(TreeNode* node, int row);
    void showLoading(bool on);

    void changeCheckState();
    void changeExpandState();
    void updateRects();

    // The font rows paint their names with; row widths are measured in it.
    static QFont rowFont();
    // Width in pixels that the node's row needs, at least 485.
    static int calcRowWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font);

    int row() const { return m_nRow; }
    int index() const { return m_nIndex; }
    int checkState() const { return m_nCheckState; }
    bool isChecked() const { return m_bChecked; }
    bool isExpanded() const { return m_bExpanded; }
    bool isSelected() const { return m_bSelected; }
    bool isWide() const { return m_bWide; }
    bool isItemDisabled() const { return m_bDisabled; }
    bool isLoading() const { return m_pLoadingLabel != nullptr; }
    QString text() const { return m_strText; }
    QRect expandRect() const { return m_rectExpand; }
    QRect checkRect() const { return m_rectCheck; }
    QRect iconRect() const { return m_rectIcon; }
    QRect textRect() const { return m_rectText; }

signals:
    void sig_currentPath(bool expanded, int row, int itemIndex);
    void sig_setCheck(bool checked, int row);
    void sig_singlePath(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initPixmaps();
    // The row has a place for the check box (it may still show none).
    bool hasCheckPlace() const;
    // The check mode lets this row take a mark.
    bool isCheckable() const;

    int m_nCheckMode = 1;
    int m_nMultiSelect = 1;
    QRect m_rectExpand;
    QRect m_rectCheck;
    QRect m_rectIcon;
    QRect m_rectText;
    QPixmap m_pixShrink;
    QPixmap m_pixOpen;
    QPixmap m_pixIcon;
    QPixmap m_pixChecked;
    QPixmap m_pixUnchecked;
    QPixmap m_pixPartial;
    QPixmap m_pixComputer;
    QPixmap m_pixFile;
    QPixmap m_pixDir;
    QPixmap m_pixShare;
    bool m_bChecked = false;
    bool m_bExpanded = false;
    bool m_bWide = false;
    int m_nDepth = 0;
    QString m_strText;
    QString m_strBgColor = QString::fromLatin1(folvane::kBackgroundColor);
    QString m_strTextColor = QString::fromLatin1(folvane::kTextColor);
    QString m_strSelectColor = QString::fromLatin1(folvane::kSelectionColor);
    QString m_strToolTip;
    int m_nCollapsed = 1;
    int m_nCheckState = 0;
    int m_nRowType = 0;
    int m_nRow = 0;
    int m_nTextWidth = 0;
    bool m_bSelected = false;
    QFont m_font;
    folvane::BreakMarks m_marks;       // of m_font
    QLabel* m_pLoadingLabel = nullptr; // Qt child of the row
    std::unique_ptr<QMovie> m_pLoadingMovie;
    int m_nIndex = 0;
    bool m_bDisabled = false;
    std::shared_ptr<QFileIconProvider> m_pIconProvider; // shared by the row widgets
};

#include "folvane_ui/cfolvaneitem.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QToolTip>

#include "folvane_ui/cfolvaneinterface.h"
#include "folvane_ui/pickergeometry.h"
#include "folvane_ui/rowmeasure.h"
#include "folvane_ui/treenode.h"

namespace {

using folvane::kRowHeight;
using folvane::kRowWidth;

// Names come from the file system: never let Qt read one as rich text.
QString plainToolTip(const QString& text)
{
    // The paragraph tag makes Qt treat the whole text as rich text, and the escaping then shows
    // any markup in the name literally: a file called <b>a</b> appears with its tags. The pre
    // style keeps runs of spaces and prevents wrapping.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// One provider for all row widgets alive: it keeps the standard icons it has
// made, so each is made once instead of once per row widget.
std::shared_ptr<QFileIconProvider> sharedIconProvider()
{
    // Weak, so the static does not keep the provider alive: it goes with the last row widget that
    // holds it, and the next row made after that creates a new one.
    static std::weak_ptr<QFileIconProvider> s_shared;
    std::shared_ptr<QFileIconProvider> provider = s_shared.lock();
    if (!provider) {
        provider = std::make_shared<QFileIconProvider>();
        s_shared = provider;
    }
    return provider;
}

// Pen and brush share the colour. The one-pixel outline makes drawRect cover one pixel more to the
// right and below than the rectangle's own size.
void fillRect(QPainter& painter, const QRect& rect, const QColor& color)
{
    painter.setPen(color);
    painter.setBrush(QBrush(color, Qt::SolidPattern));
    painter.drawRect(rect);
}

} // namespace

CFolvaneItem::CFolvaneItem(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint)
{
    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not show its tooltip on hover.
    setMouseTracking(true);
    resize(kRowWidth, kRowHeight);
    initPixmaps();
}

CFolvaneItem::~CFolvaneItem()
{
    // The movie is a member and the label a Qt child, and members are destroyed before children;
    // this removes the label while its movie still exists.
    showLoading(false);
}

void CFolvaneItem::initPixmaps()
{
    using namespace folvane;
    m_rectExpand = QRect(expanderX(0), kExpanderTop, kExpanderSize, kExpanderSize);
    m_rectCheck = QRect(expanderX(0) + kCheckAfterExpander, kCheckTop, kCheckSize, kCheckSize);
    m_rectIcon = QRect(iconX(0, true), kIconTop, kIconSize, kIconSize);
    m_rectText = QRect(textX(0, true), kTextTop, width() - iconX(0, true) - kIconSize, kTextHeight);

    m_pixShrink.load(QStringLiteral(":/image/pix_shrink.png"));
    m_pixOpen.load(QStringLiteral("://image/pix_open.png"));
    m_pixChecked.load(QStringLiteral("://image/checBox_select.png"));
    m_pixUnchecked.load(QStringLiteral("://image/checBox_normal.png"));
    m_pixPartial.load(QStringLiteral("://image/pix_relation.png"));
    m_pixFile.load(QStringLiteral("://image/pix_custom_file.png"));
    m_pixDir.load(QStringLiteral("://image/pix_custom_dir.png"));
    m_pixShare.load(QStringLiteral("://image/pix_share_dir.png"));

    m_font = rowFont();
    m_marks = folvane::BreakMarks(m_font);

    m_pIconProvider = sharedIconProvider();
    m_pixComputer =
        m_pIconProvider->icon(QFileIconProvider::Computer).pixmap(folvane::kIconSize, folvane::kIconSize);
}

bool CFolvaneItem::hasCheckPlace() const
{
    // Asks the same class that calcRowWidth measures with, so the layout and the measured width
    // agree on whether space is kept for a box.
    return CRowMeasure::hasCheckPlace(m_nMultiSelect, m_nCheckMode, m_nRowType);
}

bool CFolvaneItem::isCheckable() const
{
    switch (m_nCheckMode) {
    case CHECK_ALL:
        return true;
    case CHECK_FILE_ONLY:
        return m_nRowType == NODE_FILE;
    case CHECK_DIR_ONLY:
        return isFolderLike(static_cast<ENUM_NODE_TYPE>(m_nRowType));
    default:
        return false;
    }
}

void CFolvaneItem::updateRects()
{
    using namespace folvane;
    const bool checkPlace = hasCheckPlace();
    const int x0 = expanderX(m_nDepth);
    m_rectExpand = QRect(x0, kExpanderTop, kExpanderSize, kExpanderSize);
    m_rectCheck = QRect(x0 + kCheckAfterExpander, kCheckTop, kCheckSize, kCheckSize);
    m_rectIcon = QRect(iconX(m_nDepth, checkPlace), kIconTop, kIconSize, kIconSize);
    // Measured in the font that paints the name, not the widget's own.
    m_nTextWidth = folvane::paintedWidth(m_font, m_strText);
    const int w = m_nMultiSelect == 1 ? m_nTextWidth + kTextTail : m_nTextWidth;
    m_rectText = QRect(textX(m_nDepth, checkPlace), kTextTop, w, kTextHeight);
}

void CFolvaneItem::setNode(TreeNode* node, int row)
{
    if (node == nullptr) {
        return;
    }
    m_bChecked = node->bChecked;
    m_bExpanded = node->bExpanded;
    // One line whatever the name holds; the node keeps the real name for the result.
    m_strText = m_marks.shown(node->strName);
    m_strToolTip = m_strText;
    m_nDepth = node->nDepth;
    m_nRowType = node->eType;
    m_nCollapsed = node->bExpanded ? 0 : 1;
    m_nCheckState = node->bPartial ? 2 : (node->bChecked ? 1 : 0);

    if (node->nIconKind == 1) {
        // The provider is asked once per node, and only about paths that exist.
        if (!node->bIconLooked) {
            node->bIconLooked = true;
            const QFileInfo info(node->strPath);
            if (info.exists()) {
                const QIcon icon = m_pIconProvider->icon(info);
                if (!icon.isNull()) {
                    node->pixIcon =
                        icon.pixmap(folvane::kIconSize, folvane::kIconSize, QIcon::Normal, QIcon::Off);
                }
            }
        }
        m_pixIcon = node->pixIcon;
        if (m_pixIcon.isNull()) {
            m_pixIcon = node->eType == NODE_FILE        ? m_pixFile
                        : node->eType == NODE_NET_DRIVE ? m_pixShare
                                                        : m_pixDir;
        }
    } else {
        m_pixIcon = m_pixComputer;
    }

    m_nRow = row;
    m_bWide = node->nRowWidth > kRowWidth;
    updateRects();
    update();
}

void CFolvaneItem::showLoading(bool on)
{
    // The label goes before the movie it plays. Clearing first also means a repeated call with
    // true replaces the animation and does not stack a second label.
    delete m_pLoadingLabel;
    m_pLoadingLabel = nullptr;
    m_pLoadingMovie.reset();
    if (!on) {
        return;
    }
    m_pLoadingMovie = std::make_unique<QMovie>(QStringLiteral("://image/pix_loading.gif"));
    m_pLoadingLabel = new QLabel(this);
    m_pLoadingLabel->setMovie(m_pLoadingMovie.get());
    m_pLoadingLabel->setGeometry(m_rectExpand.x() - 20, m_rectExpand.y(), folvane::kIconSize,
                                 folvane::kIconSize);
    m_pLoadingMovie->start();
    m_pLoadingLabel->show();
}

// Flips the row's own mark and reports it. A partial row whose bChecked is false becomes fully
// checked on the first press. The copy changes before the signal goes out, so a slot that answers
// with setNode has the last word.
void CFolvaneItem::changeCheckState()
{
    if (!isCheckable()) {
        return;
    }
    if (m_bChecked) {
        m_bChecked = false;
        m_nCheckState = 0;
        emit sig_setCheck(false, m_nRow);
    } else {
        m_bChecked = true;
        m_nCheckState = 1;
        emit sig_setCheck(true, m_nRow);
    }
    update(m_rectCheck);
}

// Leaves m_nCollapsed alone, so the expander picture changes only when setNode next copies the
// node.
void CFolvaneItem::changeExpandState()
{
    m_bExpanded = !m_bExpanded;
    emit sig_currentPath(m_bExpanded, m_nRow, m_nIndex);
}

QFont CFolvaneItem::rowFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

int CFolvaneItem::calcRowWidth(const TreeNode* node, int multiSelect, int checkMode, const QFont& font)
{
    return CRowMeasure::exactWidth(node, multiSelect, checkMode, font);
}

// The first rectangle that matches wins. In multi-select, a press on the name of a checkable row
// emits sig_setCheck and then sig_singlePath, a press on the box only sig_setCheck; in
// single-select, a press on the name emits only sig_singlePath.
void CFolvaneItem::mousePressEvent(QMouseEvent* event)
{
    if (m_bDisabled) {
        return;
    }
    const QPoint pos = event->pos();
    if (m_rectExpand.contains(pos) && m_nRowType == NODE_DIR) {
        changeExpandState();
    } else if (hasCheckPlace() && m_rectCheck.contains(pos)) {
        // Without a check-box place the icon covers that spot, and a press there is one on the icon.
        changeCheckState();
    } else if (m_rectIcon.contains(pos)) {
        changeCheckState();
        emit sig_singlePath(m_nRow);
        update(m_rectText);
    } else if (m_rectText.contains(pos)) {
        if (m_nMultiSelect != 0) {
            changeCheckState();
        }
        emit sig_singlePath(m_nRow);
        update(m_rectText);
    }
}

// The empty override keeps the release accepted; QWidget's own handler would ignore it and pass it
// on to the parent.
void CFolvaneItem::mouseReleaseEvent(QMouseEvent* /*event*/) {}

// The second press of a quick pair arrives here and not in mousePressEvent, so a double click on a
// name flips the mark once, by its first press, and then toggles the folder. The expander is left
// out, so a quick double press there toggles only once.
void CFolvaneItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_bDisabled) {
        return;
    }
    const QPoint pos = event->pos();
    if (m_nRowType == NODE_DIR && (m_rectIcon.contains(pos) || m_rectText.contains(pos))) {
        changeExpandState();
    }
}

void CFolvaneItem::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bWide && m_rectText.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), plainToolTip(m_strToolTip), this);
    } else {
        QToolTip::hideText();
    }
}

void CFolvaneItem::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor bg(m_strBgColor);
    fillRect(painter, rect(), bg);

    if (m_nRowType == NODE_DIR || m_nRowType == NODE_UNSET) {
        painter.drawPixmap(m_rectExpand, m_nCollapsed == 1 ? m_pixOpen : m_pixShrink);
    } else {
        fillRect(painter, m_rectExpand, bg);
    }

    bool showBox = false;
    if (m_nMultiSelect == 1) {
        if (m_nCheckMode == CHECK_ALL) {
            showBox = true;
        } else if (m_nCheckMode == CHECK_FILE_ONLY) {
            showBox = m_nRowType == NODE_FILE;
        } else {
            showBox = isFolderLike(static_cast<ENUM_NODE_TYPE>(m_nRowType));
        }
    }
    if (showBox) {
        // Uses the values set by setNode: 2 partial, 1 checked, 0 empty.
        const QPixmap& box =
            m_nCheckState == 2 ? m_pixPartial : (m_nCheckState == 1 ? m_pixChecked : m_pixUnchecked);
        painter.drawPixmap(m_rectCheck, box);
    } else {
        fillRect(painter, m_rectCheck, bg);
    }

    painter.drawPixmap(m_rectIcon, m_pixIcon);

    // Drawn before the text, which would otherwise be covered by the bar.
    if (m_bSelected) {
        fillRect(painter, QRect(m_rectText.x(), m_rectText.y(), m_nTextWidth, m_rectText.height()),
                 QColor(m_strSelectColor));
    }

    painter.setPen(QColor(m_strTextColor));
    painter.drawText(m_rectText, Qt::AlignVCenter | Qt::AlignLeft, m_strText);
}

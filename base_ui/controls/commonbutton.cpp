// CCommonButton: a push button painted from a strip of state slices.
#include "base_ui/controls/commonbutton.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "foundation/logstream.h"

namespace {

// Both names are the tags under which the countdown code writes its trace lines.
const char* const kTimeOutMethod = "CCommonButton::setBtnTimeOut";
const char* const kTickMethod = "CCommonButton::slotUpdateButtonText";
// Shared by one-line and two-line drawing, so both centre vertically and wrap at word boundaries
// inside the rectangle they are given.
const int kTextFlags = Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

// A strip of 400 by 30 with four states gives a slice, and so a button, of 100 by 30. With an
// empty path nothing is loaded, the slice stays empty and the button starts at 0 by 0 until a
// later setter sizes it.
CCommonButton::CCommonButton(QString strPath, int nStateCount, QWidget* parent)
    : QWidget(parent), m_nStateCount(nStateCount)
{
    if (!strPath.isEmpty()) {
        m_pixStrip.load(strPath);
        setMouseTracking(true);
        m_rectSlice = QRect(0, 0, sliceWidth(), m_pixStrip.height());
        InitFontColor();
        update(m_rectSlice);
    }
    resize(m_rectSlice.width(), m_rectSlice.height());
}

// The timer is also a child of the button. Deleting it here takes it off the child list, so
// QObject does not delete it a second time.
CCommonButton::~CCommonButton()
{
    if (m_pTimer != nullptr) {
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    m_bDestroying = true;
}

// A strip with fewer than one slice counts as one, so no division by zero.
int CCommonButton::sliceCount() const
{
    return m_nStateCount < 1 ? 1 : m_nStateCount;
}

// Integer division drops the remainder: a 100 pixel strip with 3 slices gives 33, and the last
// pixel column belongs to no slice. A null strip gives 0.
int CCommonButton::sliceWidth() const
{
    return m_pixStrip.width() / sliceCount();
}

// Overwrites font and both text colours. setBtnImage and setBtnImagePath call it after loading, so
// custom fonts and colours have to be set after those calls.
void CCommonButton::InitFontColor()
{
    m_font = QApplication::font();
    m_font.setPixelSize(12);
    m_font.setWeight(25);
    m_colorText = QColor("#ffffff");
    m_colorDisabledText = QColor("#ffffff");
}

// The text is measured with the font held at this moment, and paintEvent uses that width to place
// the icon. Set the font first, or set the text again after changing it.
void CCommonButton::setBtnText(QString text)
{
    m_strText = text;
    m_rectText = QFontMetrics(m_font).boundingRect(m_strText);
    update(m_rectSlice);
}

// Switches painting to two stacked halves and measures the first half only. Call it after
// setBtnText, which measures the whole text again. Five characters split into 2 and 3.
void CCommonButton::setTextTwoLine()
{
    m_nTextMode = 2;
    m_rectText = QFontMetrics(m_font).boundingRect(m_strText.left(m_strText.length() / 2));
    update(m_rectSlice);
}

QString CCommonButton::getText()
{
    return m_strText;
}

// The state is stored along with the font, so this call can also enable or disable the button. It
// asks for no repaint; the change shows at the next one.
void CCommonButton::setBtnFont(QFont font, int state)
{
    m_font = font;
    m_nState = state;
}

void CCommonButton::setFontPixelSize(int size)
{
    m_font.setPixelSize(size);
}

// Sets the disabled colour too, so a different one must be given with setBtnDisableColor after
// this call. Like setBtnFont, it replaces the look state.
void CCommonButton::setBtnFontColor(QColor color, int state)
{
    m_colorText = color;
    m_colorDisabledText = color;
    m_nState = state;
}

void CCommonButton::setBtnDisableColor(QColor color)
{
    m_colorDisabledText = color;
}

// Chooses size and colour from the current state, so set the state first. In states other than
// normal and highlighted the font and colours stay as they are.
void CCommonButton::setStateStyle()
{
    if (m_nState == STATE_NORMAL) {
        m_font.setPixelSize(12);
        m_colorText = QColor(62, 149, 234, 153);
        m_colorDisabledText = m_colorText;
    } else if (m_nState == STATE_HIGHLIGHTED) {
        m_font.setPixelSize(14);
        m_colorText = QColor("#72d4ff");
        m_colorDisabledText = m_colorText;
    }
}

// Disabling is only a look state: QWidget::isEnabled() does not change, and the mouse handlers
// test m_nState themselves. Passing false returns to normal from whatever state was held.
void CCommonButton::setBtnInvalid(const bool& invalid)
{
    m_nState = invalid ? STATE_DISABLED : STATE_NORMAL;
    update(m_rectSlice);
}

void CCommonButton::setDisableLook(bool disable)
{
    m_nState = disable ? STATE_DISABLED : STATE_NORMAL;
    update(m_rectSlice);
}

// Takes the opposite sense of setDisableLook and setBtnInvalid, but writes the same state.
void CCommonButton::setEnableLook(bool enable)
{
    m_nState = enable ? STATE_NORMAL : STATE_DISABLED;
    update(m_rectSlice);
}

// Replaces a disabled state as well, which makes the button accept clicks again. The next enter or
// leave event ends the highlight.
void CCommonButton::setBtnHover()
{
    m_nState = STATE_HIGHLIGHTED;
    update(m_rectSlice);
}

// Only the value 1 checks the button; 2, the value of Qt::Checked, unchecks it. A click does not
// change this flag, so the owner has to toggle it.
void CCommonButton::setBtnChecked(int checked)
{
    m_bChecked = (checked == 1);
    update(m_rectSlice);
}

bool CCommonButton::isBtnChecked()
{
    return m_bChecked;
}

// Replaces strip and slice count, goes back to the normal state and resizes the widget to one
// slice. The slice rectangle keeps its position. An empty path changes nothing.
void CCommonButton::setBtnImage(const QString& path, int count)
{
    if (path.isEmpty()) {
        return;
    }
    m_pixStrip.load(path);
    // The count must be stored before sliceWidth() divides by it: a 300 pixel strip with count 3
    // gives 100.
    m_nStateCount = count;
    m_nState = STATE_NORMAL;
    m_bAutoResize = false;
    setMouseTracking(true);
    m_rectSlice = QRect(m_rectSlice.x(), m_rectSlice.y(), sliceWidth(), m_pixStrip.height());
    InitFontColor();
    update(m_rectSlice);
    resize(sliceWidth(), m_pixStrip.height());
}

// Unlike setBtnImage it keeps the slice count and the widget's size, so the new strip should hold
// as many slices as the old one.
void CCommonButton::setBtnImagePath(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    m_pixStrip.load(path);
    m_nState = STATE_NORMAL;
    m_bAutoResize = false;
    setMouseTracking(true);
    m_rectSlice = QRect(0, 0, sliceWidth(), m_pixStrip.height());
    InitFontColor();
    update(m_rectSlice);
}

// Swaps the picture but keeps state, font and colours, so a disabled button stays disabled.
void CCommonButton::SetPixmapStrip(const QString& path, int count)
{
    if (path.isEmpty()) {
        return;
    }
    m_pixStrip.load(path);
    m_nStateCount = count;
    update(m_rectSlice);
    resize(sliceWidth(), m_pixStrip.height());
}

// Each non-empty path loads one overlay and sets the slice rectangle, so the last one given
// decides the size: normal at 80 by 30 and disabled at 90 by 32 leave 90 by 32. The widget itself
// is not resized; SetAutoResize does that.
void CCommonButton::setBtnPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                                  const QString& disabled)
{
    if (!normal.isEmpty()) {
        m_pixNormal.load(normal);
        m_rectSlice = QRect(0, 0, m_pixNormal.width(), m_pixNormal.height());
    }
    if (!pressed.isEmpty()) {
        m_pixPressed.load(pressed);
        m_rectSlice = QRect(0, 0, m_pixPressed.width(), m_pixPressed.height());
    }
    if (!hover.isEmpty()) {
        m_pixHover.load(hover);
        m_rectSlice = QRect(0, 0, m_pixHover.width(), m_pixHover.height());
        setMouseTracking(true);
    }
    if (!disabled.isEmpty()) {
        m_pixDisabled.load(disabled);
        m_rectSlice = QRect(0, 0, m_pixDisabled.width(), m_pixDisabled.height());
    }
}

// Resizes to the slice at once, whatever the flag. The flag decides whether later paints resize
// again and which size getSize() reports.
void CCommonButton::SetAutoResize(bool autoResize)
{
    m_bAutoResize = autoResize;
    resize(m_rectSlice.width(), m_rectSlice.height());
}

// With auto-resize on, the answer is the normal overlay's size, which is empty unless
// setBtnPixmaps loaded one.
QSize CCommonButton::getSize()
{
    return m_bAutoResize ? m_pixNormal.size() : size();
}

// Only the path is kept; paintEvent loads the picture, and draws it only when there is a text.
void CCommonButton::setIcon(QString path, int spacing)
{
    m_strIconPath = path;
    m_nIconSpacing = spacing;
}

// The tip is shown by enterEvent rather than through QWidget's own tool tip, so it appears as soon
// as the pointer enters.
void CCommonButton::setToolTipText(QString text)
{
    m_bToolTip = true;
    m_strToolTip = text;
}

void CCommonButton::setBtnGeometry(int x, int y, int width, int height)
{
    setGeometry(x, y, width, height);
}

// Starts a countdown that rewrites the button text once a second. A running countdown is dropped
// first without emitting signalTimerend. The present text stays until the first tick.
void CCommonButton::setBtnTimeOut(int seconds, QString text)
{
    ZT_LOG_TRACE(kTimeOutMethod) << "the button time is:" << seconds;
    if (m_pTimer != nullptr) {
        m_pTimer->stop();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    m_strTimeText = text;
    m_nTimeOut = seconds;
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CCommonButton::slotUpdateButtonText);
    ZT_LOG_TRACE(kTimeOutMethod) << "the button start timer!";
    m_pTimer->start(1000);
}

// With 3 seconds and the text "Wait", the ticks show Wait(2s), Wait(1s) and Wait(0s); the fourth
// tick stops the timer and emits signalTimerend. The last text remains on the button.
void CCommonButton::slotUpdateButtonText()
{
    // A start value of zero or less ends at the first tick without changing the text.
    if (m_nTimeOut < 1) {
        ZT_LOG_TRACE(kTickMethod) << "the timer is end!";
        // The slot is public and can be called before a countdown was ever started, when there is
        // no timer.
        if (m_pTimer != nullptr) {
            m_pTimer->stop();
        }
        emit signalTimerend();
        return;
    }
    ZT_LOG_TRACE(kTickMethod) << " update button text!the time is" << m_nTimeOut;
    --m_nTimeOut;
    setBtnText(m_strTimeText + "(" + QString::number(m_nTimeOut) + "s)");
}

// The base handler is not called, so the event stays accepted and does not travel on to the
// parent, even in the disabled state.
void CCommonButton::mousePressEvent(QMouseEvent* /*event*/)
{
    if (m_nState == STATE_DISABLED) {
        return;
    }
    m_nState = STATE_PRESSED;
    // A press ends auto-resize for good: later paints keep the current size and getSize() reports
    // the widget's own.
    m_bAutoResize = false;
    update(m_rectSlice);
}

void CCommonButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_nState == STATE_DISABLED) {
        return;
    }
    // The state changes before the signal goes out, so a slot that disables the button keeps its
    // effect.
    m_nState = STATE_RELEASED;
    update(m_rectSlice);
    // Releasing outside the button cancels the click, though the pressed look still ends.
    if (rect().contains(event->pos())) {
        emit clicked();
    }
}

// The drag look (pressed-inside) is not used: moving changes nothing.
void CCommonButton::mouseMoveEvent(QMouseEvent* /*event*/) {}

void CCommonButton::enterEvent(QEvent* /*event*/)
{
    if (m_nState != STATE_DISABLED) {
        m_nState = STATE_HOVER;
        update(m_rectSlice);
    }
    // A disabled button keeps its look but still shows its tip, which can explain why it is
    // disabled.
    if (m_bToolTip) {
        QToolTip::showText(QCursor::pos(), m_strToolTip);
    }
}

void CCommonButton::leaveEvent(QEvent* /*event*/)
{
    if (m_bDestroying) {
        return;
    }
    // Any state but disabled falls back to normal, including a highlight set by setBtnHover.
    if (m_nState != STATE_DISABLED) {
        m_nState = STATE_NORMAL;
        update(m_rectSlice);
    }
    if (m_bToolTip) {
        QToolTip::hideText();
    }
}

// Paints in layers: a strip slice or plain fill, the state's overlay, the icon, then the text.
// Without a text it stops after the overlay.
void CCommonButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect target = m_rectSlice;
    // A checked button looks pressed whatever the mouse does, even when disabled. The text colour
    // below follows this local value too, not m_nState.
    const int state = m_bChecked ? STATE_PRESSED : m_nState;
    const int count = sliceCount();
    const int width = sliceWidth();
    const int height = m_pixStrip.height();

    // Draws slice k of the strip (nothing past its right edge), or the fill of a null strip.
    auto drawBackground = [&](int k, Qt::GlobalColor fill, bool resizeFirst) {
        // Without a strip the state's plain colour is filled in, and it shows through transparent
        // parts of an overlay.
        if (m_pixStrip.isNull()) {
            painter.setPen(QColor(fill));
            painter.setBrush(QColor(fill));
            painter.drawRect(target);
            return;
        }
        // The resize has no further effect once the widget has the slice's size, so painting does
        // not keep triggering itself.
        if (resizeFirst && m_bAutoResize) {
            resize(m_rectSlice.width(), m_rectSlice.height());
        }
        // On a 200 pixel strip of two slices, k = 2 starts at 200 and is skipped, leaving only the
        // overlay. The value -1 asks for no slice.
        if (k >= 0 && k * width < m_pixStrip.width()) {
            painter.drawPixmap(target, m_pixStrip, QRect(k * width, 0, width, height));
        }
    };
    auto drawOverlay = [&](const QPixmap& overlay) {
        if (!overlay.isNull()) {
            painter.drawPixmap(target, overlay);
        }
    };

    switch (state) {
    case STATE_PRESSED:
        setCursor(Qt::PointingHandCursor);
        // A two-slice strip has no pressed slice: it shows its second slice, unresized.
        drawBackground(count > 2 ? 2 : (count == 2 ? 1 : -1), Qt::red, count > 2);
        drawOverlay(m_pixPressed);
        break;
    case STATE_NORMAL:
    case STATE_RELEASED:
        drawBackground(0, Qt::blue, true);
        drawOverlay(m_pixNormal);
        break;
    case STATE_HOVER:
    case STATE_HIGHLIGHTED:
        setCursor(Qt::PointingHandCursor);
        // A strip with a single slice has nothing at index 1, so only the overlay marks the hover.
        drawBackground(1, Qt::black, true);
        drawOverlay(m_pixHover);
        break;
    case STATE_DISABLED:
        setCursor(Qt::ArrowCursor);
        // Only a four-slice strip has its own disabled slice. With three slices, disabled shares
        // the pressed picture at index 2.
        drawBackground(count == 4 ? 3 : 2, Qt::green, true);
        drawOverlay(m_pixDisabled);
        break;
    default:
        break;
    }

    if (m_strText.isEmpty()) {
        return;
    }
    painter.setFont(m_font);

    if (!m_strIconPath.isEmpty()) {
        const QPixmap icon(m_strIconPath);
        // Icon, gap and text are centred as one group. For a width of 200, gap 6, icon 20 and text
        // 74, x is (200 - 6 - 20 - 74) / 2 = 50.
        const int x = (target.width() - m_nIconSpacing - icon.width() - m_rectText.width()) / 2;
        const int y = (target.height() - icon.height()) / 2;
        painter.drawPixmap(x, y, icon);
        // Moving only the left edge keeps the right one. With the same numbers the text is centred
        // in 26 to 199 and starts near 76, 6 pixels after the icon's end at 70.
        target.setLeft(target.x() + icon.width() + m_nIconSpacing);
    }

    painter.setPen(state == STATE_DISABLED ? m_colorDisabledText : m_colorText);

    if (m_nTextMode == 2) {
        const int half = m_strText.length() / 2;
        QRect first = target;
        // At a height of 40 the first line gets rows 0 to 31 and the second rows 20 to 31, which
        // leaves the lowest fifth free. The division comes first, so 43 also gives 32.
        first.setHeight(4 * (target.height() / 5));
        first.moveTop(0);
        QRect second = first;
        second.setTop(target.height() / 2);
        painter.drawText(first, kTextFlags, m_strText.left(half));
        painter.drawText(second, kTextFlags, m_strText.mid(half));
    } else {
        painter.drawText(target, kTextFlags, m_strText);
    }
}

// Corners are copied unscaled and only edges and centre stretch, so the frame keeps its thickness.
// For a 30 by 30 source, topHeight 10, border 5 and a widget of 100 by 60, the centre grows from
// 20 by 15 to 90 by 45. Source and widget must both be wider than twice the border and taller than
// topHeight plus border.
QPixmap CCommonButton::stretchPixmap(const QString& path, int topHeight, int border, QWidget* widget)
{
    if (widget == nullptr) {
        return QPixmap();
    }
    const QPixmap source(path);
    const int w = source.width();
    const int h = source.height();
    const int t = topHeight;
    const int c = border;
    const int W = widget->width();
    const int H = widget->height();

    auto piece = [&](int x, int y, int pw, int ph) { return source.copy(x, y, pw, ph); };
    auto stretch = [&](int x, int y, int pw, int ph, int tw, int th) {
        return piece(x, y, pw, ph).scaled(tw, th, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    const QPixmap topLeft = piece(0, 0, c, t);
    const QPixmap topRight = piece(w - c, 0, c, t);
    const QPixmap bottomLeft = piece(0, h - c, c, c);
    const QPixmap bottomRight = piece(w - c, h - c, c, c);
    const QPixmap top = stretch(c, 0, w - 2 * c, t, W - 2 * c, t);
    const QPixmap left = stretch(0, t, c, h - t - c, c, H - t - c);
    const QPixmap right = stretch(w - c, t, c, h - t - c, c, H - t - c);
    const QPixmap bottom = stretch(c, h - c, w - 2 * c, c, W - 2 * c, c);
    const QPixmap centre = stretch(c, t, w - 2 * c, h - t - c, W - 2 * c, H - t - c);

    QPixmap result(W, H);
    // A widget without area gives a null pixmap, which cannot be painted on.
    if (result.isNull()) {
        return result;
    }
    // A new pixmap's content is undefined; clearing it keeps the transparent parts of the frame
    // transparent.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawPixmap(0, 0, topLeft);
    painter.drawPixmap(c, 0, top);
    painter.drawPixmap(W - c, 0, topRight);
    painter.drawPixmap(0, t, left);
    painter.drawPixmap(c, t, centre);
    painter.drawPixmap(W - c, t, right);
    painter.drawPixmap(0, H - c, bottomLeft);
    painter.drawPixmap(c, H - c, bottom);
    painter.drawPixmap(W - c, H - c, bottomRight);
    // Painting has to end before the pixmap is handed out.
    painter.end();
    return result;
}

// SChangeButtonIcon: the self-drawn toggle button with an icon strip.
#include "base_ui/controls/schangebuttonicon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "foundation/logstream.h"

// Sets the colours for a button without an icon; an alpha of 77 out of 255 lets about 70 percent
// of the background through.
SChangeButtonIcon::SChangeButtonIcon(QWidget* parent)
    : QWidget(parent), m_font(QApplication::font()), m_colorText(228, 228, 228, 128),
      m_colorCheckedText("#e4e4e4"), m_colorBorder("#00E5EE"), m_colorChecked(38, 94, 255, 77),
      m_colorHover(38, 94, 255, 77), m_colorNormal(48, 52, 68, 102), m_colorCheckedUnderline("#0185ff"),
      m_colorNormalUnderline("#111f3d")
{
}

// The first constructor runs before this body, so the two underline colours end up exchanged: here
// the unchecked line is the bright one.
SChangeButtonIcon::SChangeButtonIcon(QString iconPath, QWidget* parent) : SChangeButtonIcon(parent)
{
    m_colorCheckedUnderline = QColor("#111f3d");
    m_colorNormalUnderline = QColor("#0185ff");
    if (!iconPath.isEmpty()) {
        loadIcon(iconPath);
    }
}

SChangeButtonIcon::~SChangeButtonIcon() = default;

// The strip holds two pictures side by side, so a 48 by 24 file gives an icon of 24 by 24. A file
// that fails to load leaves an empty rectangle, and painting skips the icon.
void SChangeButtonIcon::loadIcon(const QString& path)
{
    m_pIconPixmap = std::make_unique<QPixmap>(path);
    m_rectIcon = QRect(0, 0, m_pIconPixmap->width() / 2, m_pIconPixmap->height());
}

// Forgets the hover state, so the new icon starts with its left picture. An empty path removes the
// icon and is logged. No repaint is requested here.
void SChangeButtonIcon::setChangedIconPath(const QString& path)
{
    m_nHoverState = HOVER_OUTSIDE;
    if (path.isEmpty()) {
        m_pIconPixmap = std::make_unique<QPixmap>();
        m_rectIcon = QRect();
        ZT_LOG_WARN("SChangeButtonIcon::setChangedIconPath") << "str_file_path == NULL ,invalid parameters";
        return;
    }
    loadIcon(path);
}

// Takes only the icon into account; a text needs a larger size set by the caller.
void SChangeButtonIcon::adjustIconSize()
{
    resize(m_rectIcon.size());
}

int SChangeButtonIcon::getIconWidth()
{
    return m_rectIcon.width();
}

void SChangeButtonIcon::setText(const QString& text)
{
    m_strText = text;
    update();
}

// Emits no clicked signal, so a receiver can call it without starting a loop.
void SChangeButtonIcon::setChecked(bool checked)
{
    m_bChecked = checked;
    update();
}

bool SChangeButtonIcon::isChecked()
{
    return m_bChecked;
}

void SChangeButtonIcon::setId(size_t id)
{
    m_nId = id;
}

size_t SChangeButtonIcon::getId()
{
    return m_nId;
}

// The size is also stored on its own, because paintText writes it into the font again for each
// unchecked paint.
void SChangeButtonIcon::setFontPixelSize(int size)
{
    m_nNormalPixelSize = size;
    m_font.setPixelSize(size);
}

// Family and weight last, but the pixel size is replaced by the stored one at the next unchecked
// paint. Use setFontPixelSize for the size.
void SChangeButtonIcon::setTextFont(const QFont& font)
{
    m_font = font;
}

void SChangeButtonIcon::setCheckedFontSize(bool on, int size)
{
    m_bCheckedFontSize = on;
    m_nCheckedPixelSize = size;
}

void SChangeButtonIcon::setTextColor(const QColor& color)
{
    m_colorText = color;
}

void SChangeButtonIcon::setCheckedTextColor(const QColor& color)
{
    m_colorCheckedText = color;
}

void SChangeButtonIcon::setBorderColor(const QColor& color)
{
    m_colorBorder = color;
}

void SChangeButtonIcon::setBorderStyle(bool borderless, int width)
{
    m_bBorderless = borderless;
    m_nBorderWidth = width;
}

void SChangeButtonIcon::setCheckedColor(const QColor& color)
{
    m_colorChecked = color;
}

void SChangeButtonIcon::setHoverColor(const QColor& color)
{
    m_colorHover = color;
}

void SChangeButtonIcon::setNormalColor(QColor color)
{
    m_colorNormal = color;
}

void SChangeButtonIcon::setUnderlineColors(QColor checked, QColor normal)
{
    m_colorCheckedUnderline = checked;
    m_colorNormalUnderline = normal;
}

// Switches the line for both states. To underline only the checked state, call
// setNormalUnderline(false) afterwards.
void SChangeButtonIcon::setUnderline(bool on)
{
    m_bUnderline = on;
    m_bNormalUnderline = on;
}

void SChangeButtonIcon::setNormalUnderline(bool on)
{
    m_bNormalUnderline = on;
}

// When off, a checked button takes its background from the hover state, and the text uses the
// checked styling in both states.
void SChangeButtonIcon::setCheckedLook(bool on)
{
    m_bCheckedLook = on;
}

void SChangeButtonIcon::setLeftBar(bool on)
{
    m_bLeftBar = on;
}

void SChangeButtonIcon::setTextUnderIcon(bool on)
{
    m_bTextUnderIcon = on;
}

void SChangeButtonIcon::setIconAfterRect(bool on)
{
    m_bIconAfterRect = on;
}

void SChangeButtonIcon::setTextSpacing(int spacing)
{
    m_nTextSpacing = spacing;
}

void SChangeButtonIcon::setTransparent(bool on)
{
    setStyleSheet("background:transparent;");
    m_bTransparent = on;
}

// One release emits all three overloads, so a receiver connected to several of them runs several
// times. The flag flips first, so isChecked() already gives the new value in a slot, and the
// repaint is requested last.
void SChangeButtonIcon::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    m_nHoverState = HOVER_RELEASED;
    m_bChecked = !m_bChecked;
    emit clicked();
    emit clicked(m_bChecked);
    emit clicked(m_nId);
    update();
}

void SChangeButtonIcon::enterEvent(QEvent* /*event*/)
{
    m_nHoverState = HOVER_INSIDE;
    update();
}

void SChangeButtonIcon::leaveEvent(QEvent* /*event*/)
{
    m_nHoverState = HOVER_OUTSIDE;
    update();
}

// Works out where the icon goes. The icon-after-rectangle option wins over text under the icon for
// x, but y still follows the latter.
QRect SChangeButtonIcon::iconTarget(int textHeight) const
{
    int x = 30;
    if (m_bIconAfterRect) {
        x = m_rectIcon.x() + m_rectIcon.width();
    } else if (m_bTextUnderIcon) {
        x = (width() - m_rectIcon.width()) / 2;
    }
    // Icon and text are centred as a block: height 80, text 20 and icon 40 give y = 10. With the
    // text beside it, the icon alone gives 20.
    const int y = m_bTextUnderIcon ? (height() - textHeight - m_rectIcon.height()) / 2
                                   : (height() - m_rectIcon.height()) / 2;
    return QRect(QPoint(x, y), m_rectIcon.size());
}

// Picks background, cursor and half of the strip together. The checked look is tested first and
// hides the hover states; the last branch is the time after a release until the pointer leaves or
// enters again.
void SChangeButtonIcon::paintBackgroundAndIcon(QPainter& painter, const QRect& target)
{
    const int w = width();
    const int h = height();
    const bool hasIcon = m_pIconPixmap && !m_pIconPixmap->isNull();
    const int pw = hasIcon ? m_pIconPixmap->width() : 0;
    const int ph = hasIcon ? m_pIconPixmap->height() : 0;
    const QRect leftHalf(0, 0, pw / 2, ph);
    const QRect rightHalf(pw / 2, 0, pw / 2, ph);
    const QPen borderPen(m_colorBorder, m_nBorderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);

    QRect source;
    if (m_bChecked && m_bCheckedLook) {
        setCursor(Qt::PointingHandCursor);
        if (m_bBorderless) {
            // One pixel larger on each side, so the fill reaches every edge.
            painter.fillRect(QRect(-1, -1, w + 2, h + 2), m_colorChecked);
        } else if (!m_bTransparent) {
            painter.setPen(borderPen);
            painter.setBrush(m_colorChecked);
            // An outline one pixel wide covers one more column and row than its rectangle, so w -
            // 1 and h - 1 keep it inside the widget.
            painter.drawRect(QRect(0, 0, w - 1, h - 1));
        }
        source = rightHalf;
    } else if (m_nHoverState == HOVER_OUTSIDE) {
        setCursor(Qt::ArrowCursor);
        // A checked button with the checked look off gets no fill here.
        if (!m_bChecked && !m_bTransparent) {
            painter.fillRect(QRect(-1, -1, w + 2, h + 2), m_colorNormal);
        }
        // Sent while painting, so it repeats with each repaint in this state and not once per
        // crossing. A receiver that repaints this button would cause the next one.
        emit moveOutScare();
        source = leftHalf;
    } else if (m_nHoverState == HOVER_INSIDE) {
        setCursor(Qt::PointingHandCursor);
        emit moveInScare();
        if (m_bBorderless) {
            painter.fillRect(QRect(-1, -1, w + 1, h + 1), m_colorHover);
        } else {
            painter.setPen(m_bTransparent ? QPen(Qt::transparent) : borderPen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(0, 0, w - 1, h - 1));
        }
        source = rightHalf;
    } else {
        setCursor(Qt::ArrowCursor);
        emit moveOutScare();
        // Same area as the left half, so the normal picture returns after a release that unchecks
        // the button.
        source = m_rectIcon;
    }
    if (hasIcon) {
        painter.drawPixmap(target, *m_pIconPixmap, source);
    }
}

// Draws the underline, then the text. The font is a member and keeps its size between paints, so
// each branch has to set the size it needs.
void SChangeButtonIcon::paintText(QPainter& painter, const QRect& target)
{
    const int w = width();
    const int h = height();
    QColor textColor;
    // Checked or not first; with the checked look off its own rules then apply on top.
    if (m_bChecked) {
        if (m_bCheckedFontSize) {
            m_font.setPixelSize(m_nCheckedPixelSize);
        }
        if (m_bUnderline) {
            painter.setPen(QPen(m_colorCheckedUnderline, 1));
            painter.setBrush(m_colorCheckedUnderline);
            // The line has a fixed position: a button 35 pixels high or less does not show it.
            painter.drawRect(QRect(-1, 35, w + 1, 1));
        }
        textColor = m_colorCheckedText;
    } else {
        if (m_bUnderline && m_bNormalUnderline) {
            painter.setPen(QPen(m_colorNormalUnderline, 1));
            painter.setBrush(m_colorNormalUnderline);
            painter.drawRect(QRect(-1, 35, w + 1, 2));
        }
        // Without this the larger checked size would stay after unchecking.
        m_font.setPixelSize(m_nNormalPixelSize);
        textColor = m_colorText;
    }
    if (!m_bCheckedLook) {
        if (m_bCheckedFontSize) {
            m_font.setPixelSize(m_nCheckedPixelSize);
        }
        if (m_bUnderline) {
            const QColor line("#0185ff");
            painter.setPen(QPen(line, 1));
            painter.setBrush(line);
            painter.drawRect(QRect(-1, 35, w + 1, 1));
        }
        // Overrides the colour chosen above, also for an unchecked button.
        textColor = m_colorCheckedText;
    }

    painter.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const int tw = metrics.horizontalAdvance(m_strText);
    const int fh = metrics.height();
    // Under the icon, the text starts from the icon's last row: icon top 10, height 40 and spacing
    // 5 give 49 + 5 = 54. Otherwise it is centred over the full width without regard to the icon.
    const QRect textRect = m_bTextUnderIcon ? QRect((w - tw) / 2, target.bottom() + m_nTextSpacing, tw, fh)
                                            : QRect((w - tw) / 2, 0, tw, h);
    painter.setPen(textColor);
    painter.drawText(textRect, Qt::AlignCenter, m_strText);
}

// Later steps cover earlier ones: background and icon, text, then the left bar. The text height is
// measured before the icon is placed and is 0 without a text.
void SChangeButtonIcon::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    int textHeight = 0;
    if (!m_strText.isEmpty()) {
        painter.setFont(m_font);
        textHeight = QFontMetrics(m_font).height();
    }
    const QRect target = iconTarget(textHeight);
    paintBackgroundAndIcon(painter, target);
    if (!m_strText.isEmpty()) {
        paintText(painter, target);
    }
    if (m_bChecked && m_bLeftBar) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor("#60c2ff"));
        gradient.setColorAt(1, QColor("#3077ff"));
        // A transparent pen keeps an outline from being drawn around the four pixel bar.
        painter.setPen(QPen(Qt::transparent));
        painter.setBrush(gradient);
        painter.drawRect(QRect(0, 0, 4, height()));
    }
}

/*
 * Pointer events only store a hover state and the checked flag, then ask for a repaint; the paint
 * code turns both into background, icon half, cursor and text style. Painting also emits the two
 * move signals, so they follow repaints and not the pointer itself. Most styling setters store a
 * value without repainting, so call them before the button is shown or follow them with setText or
 * setChecked.
 */
#pragma once
// Self-drawn toggle button: an icon cut from a two-picture strip (left half
// normal, right half hover or checked), a text beside or under it, and a fill or
// border that follows hover and the checked state. Every click (release) toggles it.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>

class SChangeButtonIcon : public QWidget
{
    Q_OBJECT

public:
    explicit SChangeButtonIcon(QWidget* parent = nullptr);
    SChangeButtonIcon(QString iconPath, QWidget* parent = nullptr);
    ~SChangeButtonIcon() override;

    void setChangedIconPath(const QString& path);
    void adjustIconSize();
    int getIconWidth();
    void setText(const QString& text);
    void setChecked(bool checked);
    bool isChecked();
    void setId(size_t id);
    size_t getId();
    void setFontPixelSize(int size);
    void setTextFont(const QFont& font);
    void setCheckedFontSize(bool on, int size);
    void setTextColor(const QColor& color);
    void setCheckedTextColor(const QColor& color);
    void setBorderColor(const QColor& color);
    void setBorderStyle(bool borderless, int width);
    void setCheckedColor(const QColor& color);
    void setHoverColor(const QColor& color);
    void setNormalColor(QColor color);
    void setUnderlineColors(QColor checked, QColor normal);
    void setUnderline(bool on);
    void setNormalUnderline(bool on);
    void setCheckedLook(bool on);
    void setLeftBar(bool on);
    void setTextUnderIcon(bool on);
    void setIconAfterRect(bool on);
    void setTextSpacing(int spacing);
    void setTransparent(bool on);

signals:
    void clicked();
    void clicked(bool checked);
    // Carries the value from setId, so one receiver can tell several buttons apart; it is 0 if
    // none was set.
    void clicked(size_t id);
    void moveInScare();
    void moveOutScare();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Hover states.
    enum
    {
        HOVER_OUTSIDE = 0,
        HOVER_INSIDE = 1,
        // Set by a release and held until the pointer enters or leaves.
        HOVER_RELEASED = 2
    };

    void loadIcon(const QString& path);
    QRect iconTarget(int textHeight) const;
    void paintBackgroundAndIcon(QPainter& painter, const QRect& target);
    void paintText(QPainter& painter, const QRect& target);

    // Null until an icon is loaded; after an empty path it points to a null pixmap, so painting
    // tests both.
    std::unique_ptr<QPixmap> m_pIconPixmap;
    // Size of one picture, half the strip's width, at position (0, 0).
    QRect m_rectIcon;
    int m_nHoverState = HOVER_OUTSIDE;
    QFont m_font;
    QColor m_colorText;
    QColor m_colorCheckedText;
    QColor m_colorBorder;
    QColor m_colorChecked;
    QColor m_colorHover;
    QColor m_colorNormal;
    QColor m_colorCheckedUnderline;
    QColor m_colorNormalUnderline;
    size_t m_nId = 0;
    // Off means the checked state no longer changes the background.
    bool m_bCheckedLook = true;
    bool m_bUnderline = false;
    // Has an effect only together with m_bUnderline.
    bool m_bNormalUnderline = false;
    // Chooses a plain fill instead of an outline for checked and hover.
    bool m_bBorderless = true;
    bool m_bChecked = false;
    bool m_bLeftBar = false;
    bool m_bTextUnderIcon = false;
    bool m_bIconAfterRect = false;
    // Leaves out the normal fill and the outlines, but not the borderless checked and hover fills.
    bool m_bTransparent = false;
    bool m_bCheckedFontSize = false;
    // Used only while m_bCheckedFontSize is on.
    int m_nCheckedPixelSize = 16;
    int m_nNormalPixelSize = 16;
    int m_nBorderWidth = 1;
    int m_nTextSpacing = 0;
    QString m_strText;
};

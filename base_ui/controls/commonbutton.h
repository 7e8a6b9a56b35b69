/*
 * One look state ties the button together: setters and mouse handlers write it, and the paint
 * handler reads it to choose slice, overlay, cursor and text colour. The state also guards input,
 * since press and release are ignored while it is disabled. Pictures come first, then font and
 * colours, then the text, because loading a strip can reset the font and the text is measured when
 * set. A countdown can take over the text and report its end by signal.
 */
#pragma once
// Self-drawn push button cut from a horizontal strip of equal state slices
// (normal, hover, pressed and, in a four-slice strip, disabled).
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QTimer;

class CCommonButton : public QWidget
{
    Q_OBJECT

public:
    // Look states.
    enum
    {
        STATE_NORMAL = 0,
        STATE_PRESSED = 1,
        // Painted like the normal state; it lasts from a left release to the next enter, leave,
        // press or setter.
        STATE_RELEASED = 2,
        STATE_HOVER = 3,
        // The mouse handlers do not set it, and painting draws no background for it.
        STATE_PRESSED_INSIDE = 4,
        STATE_DISABLED = 5,
        // Looks like hover when painted, but setStateStyle gives it a larger font.
        STATE_HIGHLIGHTED = 6
    };

    CCommonButton(QString strPath, int nStateCount, QWidget* parent = nullptr);
    ~CCommonButton() override;

    void InitFontColor();
    void setBtnText(QString text);
    void setTextTwoLine();
    QString getText();
    void setBtnFont(QFont font, int state);
    void setFontPixelSize(int size);
    void setBtnFontColor(QColor color, int state);
    void setBtnDisableColor(QColor color);
    void setStateStyle();
    void setBtnInvalid(const bool& invalid);
    void setDisableLook(bool disable);
    void setEnableLook(bool enable);
    void setBtnHover();
    void setBtnChecked(int checked);
    bool isBtnChecked();
    void setBtnImage(const QString& path, int count);
    void setBtnImagePath(const QString& path);
    void SetPixmapStrip(const QString& path, int count);
    void setBtnPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                       const QString& disabled);
    void SetAutoResize(bool autoResize);
    QSize getSize();
    void setIcon(QString path, int spacing);
    void setToolTipText(QString text);
    void setBtnGeometry(int x, int y, int width, int height);
    void setBtnTimeOut(int seconds, QString text);

    // Nine-piece stretch of a frame image to the widget's current size.
    static QPixmap stretchPixmap(const QString& path, int topHeight, int border, QWidget* widget);

    // The current look state (one of the values above).
    int state() const { return m_nState; }

signals:
    void clicked();
    // Comes one tick after the text has reached 0s.
    void signalTimerend();

public slots:
    void slotUpdateButtonText();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int sliceCount() const;
    int sliceWidth() const;

    // Null until the first countdown; stopped but kept when one ends.
    QTimer* m_pTimer = nullptr;
    QPixmap m_pixStrip;
    // The four overlays are scaled to the slice rectangle and drawn over the strip; a null one is
    // skipped.
    QPixmap m_pixNormal;
    QPixmap m_pixPressed;
    QPixmap m_pixHover;
    QPixmap m_pixDisabled;
    int m_nState = STATE_NORMAL;
    QString m_strText;
    // Where the button paints, in widget coordinates. It can differ from the widget's size.
    QRect m_rectSlice;
    QFont m_font;
    QColor m_colorText;
    QColor m_colorDisabledText;
    bool m_bAutoResize = false;
    // Kept as passed in; use sliceCount() for arithmetic.
    int m_nStateCount;
    int m_nTimeOut = 0;
    QString m_strTimeText;
    QString m_strIconPath;
    int m_nIconSpacing = 0;
    bool m_bChecked = false;
    // Measured text bounds, needed only to place the icon.
    QRect m_rectText;
    // 2 splits the text into two lines; other values draw it as one block.
    int m_nTextMode = 1;
    bool m_bToolTip = false;
    QString m_strToolTip;
    bool m_bDestroying = false;
};

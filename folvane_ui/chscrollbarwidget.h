#pragma once
// The picker's hand-drawn horizontal scroll bar. It keeps the thumb's
// position as a percentage of its travel and reports drags by sig_barMove().
#include <QRect>
#include <QString>
#include <QWidget>

#include "folvane_ui/pickergeometry.h"

class CHScrollbarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CHScrollbarWidget(QWidget* parent = nullptr);
    ~CHScrollbarWidget() override;

    // Sizes the thumb for the widest row (positive) and sends it back to the left end.
    void setContentWidth(int widest);
    int getPercent() const { return m_nPercent; }
    int getThumbWidth() const { return m_nThumbWidth; }
    int getThumbX() const { return m_nThumbX; }
    QRect thumbRect() const { return m_rectThumb; }
    void resetThumbRect();
    // Puts the thumb at a percent of its travel (0 to 100) and reports it by sig_barMove().
    void setPercent(int percent);
    // The percent that shifts rows overhanging the view by overhang pixels, now at
    // percent, by pixels more (negative: to the left); at least one percent while
    // the bar can move that way.
    static int percentAfterScroll(int percent, int overhang, int pixels);

signals:
    void sig_barMove();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The thumb's left edge runs from 0 to kTrack - thumb width.
    static constexpr int kTrack = 484;

    QRect m_rectThumb;
    QString m_strBgColor = QString::fromLatin1(folvane::kBackgroundColor);
    QString m_strFillColor = QString::fromLatin1(folvane::kBarFillColor);
    QString m_strLineColor = QString::fromLatin1(folvane::kBarLineColor);
    int m_nThumbX = 0;
    int m_nThumbY = 8;
    int m_nThumbWidth = 50;
    int m_nThumbHeight = 10;
    bool m_bDragging = false;
    int m_nPressOffset = 0;
    int m_nMoveCount = 0;
    int m_nPercent = 0;
};

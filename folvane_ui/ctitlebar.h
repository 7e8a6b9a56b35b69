#pragma once
// The 500 x 30 strip at the top of the picker: logo, title and close button.
// Dragging it with the left button moves the dialog.
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "folvane_ui/rowmeasure.h"

class CCommonButton;

class CTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit CTitleBar(QWidget* parent = nullptr);
    ~CTitleBar() override;

    QString getTitle() const { return m_strTitle; }
    void setTitle(QString text);

signals:
    void sig_closed();

public slots:
    void slt_closeBtnClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixLogo;
    CCommonButton* m_pCloseBtn = nullptr; // Qt child
    QString m_strTitle;
    QString m_strTextColor = QStringLiteral("#ffffff");
    QString m_strBgColor = QStringLiteral("#152446");
    QPoint m_ptLast;
    QPoint m_ptCurrent;
    bool m_bDragging = false;
    QFont m_font;
    folvane::BreakMarks m_marks; // of m_font
};

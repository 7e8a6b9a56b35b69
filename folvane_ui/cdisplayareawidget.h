#pragma once
// The 485 x 440 area between the bars that parents the row widgets.
#include <QString>
#include <QWidget>

#include "folvane_ui/pickergeometry.h"

class CDisplayAreaWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CDisplayAreaWidget(QWidget* parent = nullptr);
    ~CDisplayAreaWidget() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strBgColor = QString::fromLatin1(folvane::kBackgroundColor);
};

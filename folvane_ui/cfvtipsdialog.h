#pragma once
// The small frameless box that tells the user a folder is still loading.
#include <QDialog>
#include <QPoint>
#include <memory>

class QLabel;
class CCommonButton;

class CFVTipsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CFVTipsDialog(QWidget* parent = nullptr);
    ~CFVTipsDialog() override;

    void initUI();

signals:
    void sig_hide();

public slots:
    void closewidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QPoint> m_pDragOffset;
    QLabel* m_pTitleLabel = nullptr; // Qt children from here on
    QLabel* m_pTextLabel = nullptr;
    QLabel* m_pIconLabel = nullptr;
    CCommonButton* m_pCloseBtn = nullptr;
    CCommonButton* m_pOkBtn = nullptr;
};

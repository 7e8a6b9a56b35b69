#pragma once
// The 500 x 42 strip at the bottom of the picker: the show-hidden check box
// and the OK and Cancel buttons.
#include <QString>
#include <QWidget>

class CCommonButton;
class CIndexCheckButton;

class COperBar : public QWidget
{
    Q_OBJECT

public:
    explicit COperBar(QWidget* parent = nullptr);
    ~COperBar() override;

    // Check box disabled, OK and Cancel in their disabled look (or back).
    void setDisabledState(bool disabled);

signals:
    void sig_ok();
    void sig_getPath();
    void sig_close();
    void sig_hidefile(bool show);

public slots:
    void slt_btnOKClicked();
    void slt_btnCancelClicked();
    void slt_checkBoxClicked(int state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CIndexCheckButton* m_pCheckBox = nullptr; // Qt children
    CCommonButton* m_pOkBtn = nullptr;
    CCommonButton* m_pCancelBtn = nullptr;
    QString m_strBgColor = QStringLiteral("#152446");
};

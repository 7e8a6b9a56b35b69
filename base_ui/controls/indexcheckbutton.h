#pragma once
// A check box with a pointing-hand cursor that gives the keyboard focus back
// to its parent after a click and, when built with an index, reports clicks
// as clicked(bool, int) so one receiver can serve a row of boxes.
#include <QCheckBox>
#include <QPointer>
#include <QString>

class CIndexCheckButton : public QCheckBox
{
    Q_OBJECT

public:
    // Connects clicked(bool, int) to onClickIndexCheckbox(bool, int) of the
    // receiver, or of the parent when the receiver is null.
    CIndexCheckButton(int index, QWidget* parent, QObject* receiver);
    explicit CIndexCheckButton(QWidget* parent);
    CIndexCheckButton(QString text, QWidget* parent);
    ~CIndexCheckButton() override;

    int getIndex();
    void setIndex(const int& index);

signals:
    void clicked(bool state, int index);

public slots:
    void sltOnClicked(bool state);
    void CIndexCheckButtonClick(bool);

private:
    int m_nIndex = 0;
    QPointer<QWidget> m_pFocusWidget; // the constructor's parent
};

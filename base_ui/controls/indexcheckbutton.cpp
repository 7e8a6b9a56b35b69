// CIndexCheckButton: a check box that reports its index and returns the focus.
#include "base_ui/controls/indexcheckbutton.h"

// Slots run in the order they were connected, so the receiver handles clicked(bool, int) before
// the focus goes back to the parent.
CIndexCheckButton::CIndexCheckButton(int index, QWidget* parent, QObject* receiver)
    : QCheckBox(parent), m_nIndex(index), m_pFocusWidget(parent)
{
    connect(this, SIGNAL(clicked(bool)), this, SLOT(sltOnClicked(bool)));
    QObject* target = receiver != nullptr ? receiver : parent;
    if (target != nullptr) {
        // Names are matched at run time: a target without this slot still compiles, but the
        // connection fails with a warning.
        connect(this, SIGNAL(clicked(bool, int)), target, SLOT(onClickIndexCheckbox(bool, int)));
    }
    connect(this, SIGNAL(clicked(bool)), this, SLOT(CIndexCheckButtonClick(bool)));
    setCursor(Qt::PointingHandCursor);
}

// Does not connect sltOnClicked, so a click is not reported with an index, even after setIndex.
CIndexCheckButton::CIndexCheckButton(QWidget* parent) : QCheckBox(parent), m_pFocusWidget(parent)
{
    connect(this, SIGNAL(clicked(bool)), this, SLOT(CIndexCheckButtonClick(bool)));
    setCursor(Qt::PointingHandCursor);
}

CIndexCheckButton::CIndexCheckButton(QString text, QWidget* parent)
    : QCheckBox(text, parent), m_pFocusWidget(parent)
{
    connect(this, SIGNAL(clicked(bool)), this, SLOT(CIndexCheckButtonClick(bool)));
    setCursor(Qt::PointingHandCursor);
}

CIndexCheckButton::~CIndexCheckButton() = default;

int CIndexCheckButton::getIndex()
{
    return m_nIndex;
}

void CIndexCheckButton::setIndex(const int& index)
{
    m_nIndex = index;
}

void CIndexCheckButton::sltOnClicked(bool state)
{
    emit clicked(state, m_nIndex);
}

void CIndexCheckButton::CIndexCheckButtonClick(bool)
{
    // Null when there was no parent or it has been destroyed.
    if (m_pFocusWidget != nullptr) {
        m_pFocusWidget->setFocus(Qt::OtherFocusReason);
    }
}

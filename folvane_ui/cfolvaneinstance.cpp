#include "folvane_ui/cfolvaneinstance.h"

#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QtGlobal>
#include <algorithm>
#include <limits>

#include "folvane_ui/cfolvanewidget.h"
#include "folvane_ui/pickergeometry.h"

CFolvaneInstance::CFolvaneInstance() = default;

CFolvaneInstance::~CFolvaneInstance()
{
    if (m_pWidget) {
        delete m_pWidget.data();
        m_pWidget = nullptr;
    }
}

void CFolvaneInstance::Set_Single_Select(int showFiles)
{
    m_nShowFiles = showFiles;
    m_nSelectMode = SELECT_SINGLE;
}

void CFolvaneInstance::Set_Multi_Select(int showFiles, int checkMode)
{
    // The select mode stays: once single, always single.
    m_nShowFiles = showFiles;
    m_nCheckMode = checkMode;
}

int CFolvaneInstance::centredOn(int start, int extent, int size)
{
    // The host's numbers may be anything: 64 bits cannot overflow here, and the
    // result keeps the dialog's far edge within an int, as Qt's rectangles need.
    const qint64 position = qint64(start) + (qint64(extent) - size) / 2;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), position,
                              qint64(std::numeric_limits<int>::max()) - size));
}

void CFolvaneInstance::Set_Center_Rect(int x, int y, int width, int height)
{
    m_nPosX = centredOn(x, width, folvane::kDialogWidth);
    m_nPosY = centredOn(y, height, folvane::kDialogHeight);
    m_bCenterRect = true;
}

void CFolvaneInstance::Set_Title(std::wstring title)
{
    m_strTitle = QString::fromStdWString(title);
}

Qt::WindowModality CFolvaneInstance::modalityFor(int code)
{
    switch (code) {
    case 1:
        return Qt::ApplicationModal;
    case 0:
        return Qt::WindowModal;
    default:
        return Qt::NonModal;
    }
}

void CFolvaneInstance::releaseWidget()
{
    CFolvaneWidget* old = m_pWidget;
    // Cleared even for a running dialog: its own Show_Dialog call then finds that guard and
    // m_pWidget differ and deletes it.
    m_pWidget = nullptr;
    // Deleted before the next dialog is made, so its destructor cannot stop the new one's load.
    if (old && std::find(m_vecRunning.begin(), m_vecRunning.end(), old) == m_vecRunning.end())
        delete old;
}

void CFolvaneInstance::Show_Dialog(QStringList* result, QWidget* parent)
{
    QRect screen;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->geometry();

    releaseWidget();
    CFolvaneWidget* widget = nullptr;
    if (m_nSelectMode == SELECT_MULTI) {
        widget = new CFolvaneWidget(m_nShowFiles, m_nCheckMode, parent);
    } else {
        widget = new CFolvaneWidget(parent);
        widget->setSingleMode(m_nShowFiles);
    }
    m_pWidget = widget;

    if (!m_strTitle.isEmpty())
        widget->setTitle(m_strTitle);
    if (m_bSuffixFilter)
        widget->setSuffixFilter(m_listSuffixFilter);
    widget->initRoots();
    if (m_bWindowMode)
        widget->setWindowMode();
    if (m_bCenterRect)
        widget->move(m_nPosX, m_nPosY);
    else
        widget->move(centredOn(0, screen.width(), widget->width()),
                     centredOn(0, screen.height(), widget->height()));
    widget->setWindowModality(modalityFor(m_nModality));

    QPointer<CFolvaneWidget> guard(widget);
    m_vecRunning.push_back(widget);
    const int code = widget->exec();
    m_vecRunning.erase(std::find(m_vecRunning.begin(), m_vecRunning.end(), widget));
    if (!guard)
        return;
    if (code == QDialog::Accepted && result)
        widget->getResultPaths(result);
    // A nested call replaced this dialog while it ran: nothing owns it any more.
    if (guard != m_pWidget)
        delete widget;
}

void CFolvaneInstance::Close_Dialog()
{
    if (m_pWidget)
        m_pWidget->closeFromHost();
}

void CFolvaneInstance::Set_Suffix_Filter(QStringList suffixes)
{
    m_bSuffixFilter = true;
    m_listSuffixFilter = suffixes;
}

void CFolvaneInstance::Set_Window_Mode()
{
    m_bWindowMode = true;
}

WId CFolvaneInstance::Get_Win_Id()
{
    return m_pWidget ? m_pWidget->winId() : 0;
}

void CFolvaneInstance::Set_Modality(int modality)
{
    m_nModality = modality;
}

CFolvaneWidget* CFolvaneInstance::widget() const
{
    return m_pWidget;
}

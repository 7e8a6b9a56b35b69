#pragma once
// The host's interface object: stores the host's options and runs one picker
// dialog per Show_Dialog.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "folvane_ui/cfolvaneinterface.h"

class CFolvaneWidget;

class CFolvaneInstance : public CFolvaneInterface
{
public:
    CFolvaneInstance();
    ~CFolvaneInstance() override;
    CFolvaneInstance(const CFolvaneInstance&) = delete;
    CFolvaneInstance& operator=(const CFolvaneInstance&) = delete;

    void Set_Single_Select(int showFiles) override;
    void Set_Multi_Select(int showFiles, int checkMode) override;
    void Set_Center_Rect(int x, int y, int width, int height) override;
    void Set_Title(std::wstring title) override;
    void Show_Dialog(QStringList* result, QWidget* parent) override;
    void Close_Dialog() override;
    void Set_Suffix_Filter(QStringList suffixes) override;
    void Set_Window_Mode() override;
    WId Get_Win_Id() override;
    void Set_Modality(int modality) override;

    // Where a size is centred on the span [start, start + extent): start + (extent
    // - size) / 2, truncated toward zero, clamped so that the whole size fits an int.
    static int centredOn(int start, int extent, int size);
    // The window modality of a host modality code: 1 application, 0 window, else none.
    static Qt::WindowModality modalityFor(int code);

    // Read access for tests and diagnostics.
    int selectMode() const { return m_nSelectMode; }
    int showFiles() const { return m_nShowFiles; }
    int checkMode() const { return m_nCheckMode; }
    bool hasCenterRect() const { return m_bCenterRect; }
    int posX() const { return m_nPosX; }
    int posY() const { return m_nPosY; }
    int modality() const { return m_nModality; }
    CFolvaneWidget* widget() const;

private:
    // Deletes the dialog of the last call unless its exec still runs; a running
    // one is deleted by its own call once exec returns.
    void releaseWidget();

    // Guarded: a dialog with a parent may be deleted by that parent first.
    QPointer<CFolvaneWidget> m_pWidget;
    int m_nShowFiles = 1;
    int m_nCheckMode = CHECK_ALL;
    int m_nSelectMode = SELECT_MULTI;
    QStringList m_listSuffixFilter;
    QString m_strTitle;
    bool m_bCenterRect = false;
    bool m_bSuffixFilter = false;
    bool m_bWindowMode = false;
    int m_nPosX = 0;
    int m_nPosY = 0;
    int m_nModality = 2;

    // Dialogs whose exec is running (more than one only when a host nests calls).
    std::vector<CFolvaneWidget*> m_vecRunning;
};

#pragma once
// The picker's interface towards its host. The host declares the same class;
// the order of the virtual operations is the contract and must not change.
#include <QStringList>
#include <QtGui/qwindowdefs.h>
#include <string>

class QWidget;

// How many paths the user may pick.
enum ENUM_SELECT_MODE
{
    SELECT_SINGLE = 0, // one path, rows carry no check boxes
    SELECT_MULTI = 1,  // check boxes (the default)
};

// Which rows take a check mark in multi-select mode.
enum ENUM_CHECK_MODE
{
    CHECK_FILE_ONLY = 0,
    CHECK_DIR_ONLY = 1,
    CHECK_ALL = 2, // the default
};

class CFolvaneInterface
{
public:
    virtual ~CFolvaneInterface() {}

    virtual void Set_Single_Select(int showFiles) = 0;
    virtual void Set_Multi_Select(int showFiles, int checkMode) = 0;
    virtual void Set_Center_Rect(int x, int y, int width, int height) = 0;
    virtual void Set_Title(std::wstring title) = 0;
    virtual void Show_Dialog(QStringList* result, QWidget* parent) = 0;
    virtual void Close_Dialog() = 0;
    virtual void Set_Suffix_Filter(QStringList suffixes) = 0;
    virtual void Set_Window_Mode() = 0;
    virtual WId Get_Win_Id() = 0;
    virtual void Set_Modality(int modality) = 0;
};

// The module's only two exports, under their plain names. A host that loads the
// module at run time resolves them by name into these pointer types.
#define FOLVANE_EXPORT __attribute__((visibility("default")))

extern "C" {
FOLVANE_EXPORT CFolvaneInterface* Get_Class();
FOLVANE_EXPORT void Release_Class(CFolvaneInterface* object);

typedef CFolvaneInterface* (*PFUNC_GET_CLASS)();
typedef void (*PFUNC_RELEASE_CLASS)(CFolvaneInterface* object);
}

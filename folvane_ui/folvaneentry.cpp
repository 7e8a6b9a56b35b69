// The module's entry points. The two resource bundles (images, string tables)
// register themselves when the module is loaded and unregister when it is
// unloaded: the resource compiler's code does that from static initialisers.
#include "folvane_ui/folvaneentry.h"

#include <QApplication>
#include <QStringList>
#include <QTextCodec>
#include <new>

#include "folvane_ui/cfolvaneinstance.h"

extern "C" FOLVANE_EXPORT CFolvaneInterface* Get_Class()
{
    try {
        return new (std::nothrow) CFolvaneInstance();
    } catch (...) {
        return nullptr;
    }
}

extern "C" FOLVANE_EXPORT void Release_Class(CFolvaneInterface* object)
{
    delete object;
}

int Standalone_Main(int argc, char** argv)
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication app(argc, argv);
    CFolvaneInstance instance;
    instance.Set_Multi_Select(0, CHECK_DIR_ONLY);
    QStringList paths;
    instance.Show_Dialog(&paths, nullptr);
    return app.exec();
}

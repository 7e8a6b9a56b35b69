// Stand-ins for a broken plug-in: built without Release_Class (FAKE_GET_CLASS)
// or without either entry point.
#include <cstddef>

#if defined(FAKE_GET_CLASS)
extern "C" __attribute__((visibility("default"))) void* Get_Class()
{
    return nullptr;
}
#endif

extern "C" __attribute__((visibility("default"))) int Folvane_Fake_Module()
{
    return 1;
}

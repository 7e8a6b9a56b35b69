#pragma once
// A shared library loaded at run time by its exact file name, as LoadLibrary
// does with a full path: no search path, no added prefix or suffix.
#include <string>

namespace platform {

// The library's handle, or null with *error set to the loader's reason. The
// library stays loaded until the process ends: objects it made (Qt resources,
// statics) may outlive every caller.
void* LoadSharedModule(const std::string& path, std::string* error);

// The address of the exported symbol name, or null when the library has none.
void* SharedModuleSymbol(void* module, const char* name);

} // namespace platform

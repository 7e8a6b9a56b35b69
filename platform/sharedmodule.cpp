#include "platform/sharedmodule.h"

#include <dlfcn.h>

namespace platform {

void* LoadSharedModule(const std::string& path, std::string* error)
{
    // dlopen searches only for names without a slash; a relative path is made
    // to name a file in the current folder.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        *error = reason ? reason : "unknown error";
        // The loader names the file first; the caller names it already.
        const std::string prefix = name + ": ";
        if (error->compare(0, prefix.size(), prefix) == 0)
            error->erase(0, prefix.size());
    }
    return module;
}

void* SharedModuleSymbol(void* module, const char* name)
{
    return ::dlsym(module, name);
}

} // namespace platform

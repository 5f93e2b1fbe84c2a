#include "foundation/system/LibraryLoader.h"

#include "foundation/trace/Trace.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace {

void* SystemOpen(const char* soname)
{
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* SystemSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

void SystemClose(void* module)
{
    dlclose(module);
}

const char* SystemError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown reason";
}

const ZuLibraryLoader kSystemLoader = {&SystemOpen, &SystemSymbol, &SystemClose, &SystemError};
std::atomic<const ZuLibraryLoader*> g_loader{&kSystemLoader};

} // namespace

void ZuSetLibraryLoader(const ZuLibraryLoader* loader)
{
    g_loader.store(loader != nullptr ? loader : &kSystemLoader);
}

void* ZuLoadLibraryNextToExe(const char* soname)
{
    const char* name = soname != nullptr ? soname : "";
    if (*name == '\0' || std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) {
        ZuTrace("WARNING: failed to load '%s', %s", name, "only a library name is accepted, not a path");
        return nullptr;
    }
    const ZuLibraryLoader* loader = g_loader.load();
    void* module = loader->open(name);
    if (module == nullptr) ZuTrace("WARNING: failed to load '%s', %s", name, loader->error());
    return module;
}

void* ZuGetLibraryProc(void* module, const char* name)
{
    if (module == nullptr || name == nullptr) return nullptr;
    return g_loader.load()->symbol(module, name);
}

void ZuFreeLibrary(void* module)
{
    if (module != nullptr) g_loader.load()->close(module);
}

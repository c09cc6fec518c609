#include "LinuxAtspiLibraries.h"

#include <dlfcn.h>

namespace veltrane
{

namespace
{
/** Opens a library for good: its code stays in use until the process ends. */
void* openLibrary (const char* soname)
{
    return dlopen (soname, RTLD_NOW | RTLD_LOCAL);
}

template <typename Function>
bool look (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}
} // namespace

const LinuxAtspiLibraries::Atk* LinuxAtspiLibraries::atk()
{
    static const Atk* const loaded = []() -> const Atk*
    {
        static Atk functions;

        // The bridge's library brings ATK, GObject and GLib with it.
        auto* library = openLibrary ("libatk-bridge-2.0.so.0");

        if (library == nullptr)
            return nullptr;

        bool complete = true;
#define VELTRANE_LOOK_UP(name) complete = look (library, #name, functions.name##Fn) && complete;
        VELTRANE_ATK_FUNCTIONS (VELTRANE_LOOK_UP)
#undef VELTRANE_LOOK_UP
        return complete ? &functions : nullptr;
    }();

    return loaded;
}

} // namespace veltrane

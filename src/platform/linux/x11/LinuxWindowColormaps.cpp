#include "LinuxX11.h"

#include "LinuxWindowColormaps.h"

#include <map>
#include <utility>
#include <set>

namespace veltrane
{

namespace
{
using Symbols = juce::X11Symbols;

Symbols::XCreateColormap realCreateColormap = nullptr;
Symbols::XCreateWindow realCreateWindow = nullptr;
Symbols::XDestroyWindow realDestroyWindow = nullptr;

// Only the message thread makes windows, but the table is the whole process's.
juce::CriticalSection lock;
std::set<Colormap> unclaimed;            // made, no window has it yet
std::map<::Window, Colormap> colormapOf; // the windows' own

Colormap createColormap (::Display* display, ::Window root, Visual* visual, int alloc)
{
    const auto colormap = realCreateColormap (display, root, visual, alloc);
    const juce::ScopedLock scope (lock);
    unclaimed.insert (colormap);
    return colormap;
}

::Window createWindow (::Display* display, ::Window parent, int x, int y, unsigned int width,
                       unsigned int height, unsigned int border, int depth, unsigned int windowClass,
                       Visual* visual, unsigned long valueMask, XSetWindowAttributes* attributes)
{
    const auto window = realCreateWindow (display, parent, x, y, width, height, border, depth, windowClass,
                                          visual, valueMask, attributes);

    if (window != 0 && (valueMask & CWColormap) != 0 && attributes != nullptr)
    {
        const juce::ScopedLock scope (lock);

        if (unclaimed.erase (attributes->colormap) > 0)
            colormapOf[window] = attributes->colormap;
    }

    return window;
}

void destroyWindow (::Display* display, ::Window window)
{
    realDestroyWindow (display, window);

    Colormap colormap = None;
    {
        const juce::ScopedLock scope (lock);
        const auto found = colormapOf.find (window);

        if (found == colormapOf.end())
            return;

        colormap = found->second;
        colormapOf.erase (found);
    }

    // After the window: freeing a colormap a window uses would leave it none meanwhile.
    Symbols::getInstance()->xFreeColormap (display, colormap);
}
} // namespace

LinuxWindowColormaps::LinuxWindowColormaps()
{
    // The framework fills its table as it opens its connection, over what was there.
    juce::XWindowSystem::getInstance();
    auto* symbols = Symbols::getInstance();

    realCreateColormap = std::exchange (symbols->xCreateColormap, createColormap);
    realCreateWindow = std::exchange (symbols->xCreateWindow, createWindow);
    realDestroyWindow = std::exchange (symbols->xDestroyWindow, destroyWindow);
}

LinuxWindowColormaps::~LinuxWindowColormaps()
{
    // Unless the framework has loaded its table again since.
    if (auto* symbols = Symbols::getInstanceWithoutCreating())
    {
        if (symbols->xCreateColormap == createColormap)
            symbols->xCreateColormap = realCreateColormap;

        if (symbols->xCreateWindow == createWindow)
            symbols->xCreateWindow = realCreateWindow;

        if (symbols->xDestroyWindow == destroyWindow)
            symbols->xDestroyWindow = realDestroyWindow;
    }

    // The windows still open keep theirs until the program ends.
    const juce::ScopedLock scope (lock);
    unclaimed.clear();
    colormapOf.clear();
}

int LinuxWindowColormaps::getNumHeld()
{
    const juce::ScopedLock scope (lock);
    return (int) colormapOf.size();
}

} // namespace veltrane

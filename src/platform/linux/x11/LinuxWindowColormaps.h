#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Gives back the colormap of each native window the framework closes.

    The framework makes a colormap for every native window it opens
    (XWindowSystem::createWindow) and never frees it, so each one, a context
    menu's or a message window's, leaves one in the X server until the program
    ends: about 34 kB of the server's memory each. While this object lives, the
    framework's table of X functions makes and destroys windows through it: a
    colormap the framework made for a window goes with the window. */
class LinuxWindowColormaps final
{
public:
    /** Before the framework's first window; has the framework open its connection. */
    LinuxWindowColormaps();
    ~LinuxWindowColormaps();

    /** Colormaps held for windows that are open. */
    static int getNumHeld();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxWindowColormaps)
};

} // namespace veltrane

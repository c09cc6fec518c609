/*
 * Tests the display by opening a connection and closing it at once, and returns text for either
 * failure.
 */
#include "LinuxDisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace veltrane
{

juce::String describeMissingDisplay()
{
    const auto* name = std::getenv ("DISPLAY");

    // An empty DISPLAY counts as unset.
    if (name == nullptr || *name == 0)
        return "needs a graphical display, but DISPLAY is not set";

    if (auto* d = XOpenDisplay (name))
    {
        XCloseDisplay (d);
        return {};
    }

    return "needs a graphical display, but cannot open display \"" + juce::String (name) + "\"";
}

} // namespace veltrane

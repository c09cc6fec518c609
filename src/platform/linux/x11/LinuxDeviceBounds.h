#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Where a component is drawn on the screen, in device pixels.

    The framework keeps a window's position in whole logical pixels, so on a
    scaled desktop Displays::logicalToPhysical (getScreenBounds()) is off by
    up to the factor less one wherever the window manager has put the window
    at a device position that is no multiple of the factor (openbox's 1-pixel
    border at 200 %). This takes the native window's position from the X
    server and scales only the component's place inside the window. */
juce::Rectangle<int> deviceBoundsOf (juce::Component& component);

} // namespace veltrane

#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Empty when the X display named by DISPLAY can be opened, otherwise a
    one-line explanation naming the display that was tried. The framework would
    crash on its first window without one. */
juce::String describeMissingDisplay();

} // namespace veltrane

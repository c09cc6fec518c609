/*
 * Makes the window visible first, then raises it, asking for keyboard focus.
 */
#include "WindowsFirstShow.h"

namespace veltrane
{

void WindowsFirstShow::show (juce::Component& window)
{
    window.setVisible (true);
    window.toFront (true);
}

} // namespace veltrane

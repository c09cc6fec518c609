#pragma once

// The framework declares its X connection only behind this switch, so a unit
// that speaks X includes this header before any other of the framework's.
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::x11
{

/** The framework's own X connection; nullptr while it has none open. */
inline ::Display* frameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

/** The X window that a component is drawn in; 0 while it has no native window. */
inline ::Window nativeWindowOf (const juce::Component& component)
{
    return (::Window) (juce::pointer_sized_uint) component.getWindowHandle();
}

} // namespace veltrane::x11

/*
 * Scales the component's place inside its window and adds the window's device origin, or converts
 * the logical screen bounds when there is no native window.
 */
#include "LinuxX11.h"

#include "LinuxDeviceBounds.h"

namespace veltrane
{

juce::Rectangle<int> deviceBoundsOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windowSystem == nullptr || peer->getNativeHandle() == nullptr)
        return juce::Desktop::getInstance().getDisplays().logicalToPhysical (component.getScreenBounds());

    const auto window = x11::nativeWindowOf (component);
    const auto origin = windowSystem->getWindowBounds (window, 0).getPosition();
    const auto inWindow = peer->getComponent().getLocalArea (&component, component.getLocalBounds());

    // At factor 2, (10, 20) inside a window at (101, 51) gives (121, 91); the origin is already in
    // device pixels.
    return (inWindow.toFloat() * (float) peer->getPlatformScaleFactor()).toNearestInt() + origin;
}

} // namespace veltrane

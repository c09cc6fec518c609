/*
 * Sets the transient hint from a dialog's native window to that of its owner's top-level
 * component, doing nothing without a display or unless both are on the desktop.
 */
#include "LinuxX11.h"

#include "LinuxTransientWindow.h"

namespace veltrane
{

void LinuxTransientWindow::keepAbove (juce::Component& dialog, juce::Component& owner)
{
    auto* display = x11::frameworkDisplay();
    auto* top = owner.getTopLevelComponent();

    if (display == nullptr || !dialog.isOnDesktop() || top == nullptr || !top->isOnDesktop())
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetTransientForHint (display, x11::nativeWindowOf (dialog), x11::nativeWindowOf (*top));
}

} // namespace veltrane

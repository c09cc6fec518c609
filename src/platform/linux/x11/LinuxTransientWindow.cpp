// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "LinuxTransientWindow.h"

namespace veltrane
{

void LinuxTransientWindow::keepAbove (juce::Component& dialog, juce::Component& owner)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* top = owner.getTopLevelComponent();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || !dialog.isOnDesktop() ||
        top == nullptr || !top->isOnDesktop())
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XSetTransientForHint (windowSystem->getDisplay(),
                          (::Window) (juce::pointer_sized_uint) dialog.getWindowHandle(),
                          (::Window) (juce::pointer_sized_uint) top->getWindowHandle());
}

} // namespace veltrane

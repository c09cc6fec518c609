#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** The framework's look, with popup menus drawn without a drop shadow.

    On Windows the shadow is four windows of their own beside the menu
    (HWNDComponentPeer::updateShadower), and the peer's window hook closes an
    open menu whenever any window blocked by it is moved or sized
    (TopLevelModalDismissBroadcaster → windowShouldDismissModals). Those shadow
    windows are blocked by the menu, so a move that the program did not make
    itself closes the menu at once: under Wine a window manager places them
    just after they are mapped, and the menu opened by a key closed again
    within 100 ms. Without the shadow the menu is one window, as on Linux. */
class WindowsMenuLooks final : public juce::LookAndFeel_V4
{
public:
    WindowsMenuLooks() = default;

    int getMenuWindowFlags() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsMenuLooks)
};

} // namespace veltrane

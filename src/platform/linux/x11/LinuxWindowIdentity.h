#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Names a top-level window and gives it the program's icons the way pagers,
    task bars and window managers read them.

    The framework writes the title only as WM_NAME typed UTF8_STRING, which the
    ICCCM does not allow there, and sets neither _NET_WM_NAME nor
    WM_CLIENT_MACHINE: tools then list the window without a name or host, and a
    window manager cannot trust _NET_WM_PID to offer killing a hung window. Its
    icon support takes one image, and nothing gives the window one unless the
    program is started through its installed desktop entry. */
class LinuxWindowIdentity final
{
public:
    /** Sets the names (ICCCM and EWMH), the client machine and _NET_WM_ICON
        on the window's native peer; does nothing while it has none. */
    static void apply (juce::Component& window, const juce::String& name);

    /** The program's icons, decoded from the copies embedded at build time,
        smallest first. */
    static juce::Array<juce::Image> programIcons();

    LinuxWindowIdentity() = delete;
};

} // namespace veltrane

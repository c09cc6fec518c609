#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Marks a small window as belonging to another (WM_TRANSIENT_FOR), so that the
    window manager keeps it above that window, as dialogs are kept. The
    framework never sets the hint: a window of its own that appears while the
    user is still clicking in the main window otherwise ends up behind it. */
class LinuxTransientWindow final
{
public:
    /** Both must be on the desktop; call before `dialog` is made visible. */
    static void keepAbove (juce::Component& dialog, juce::Component& owner);

    LinuxTransientWindow() = delete;
};

} // namespace veltrane

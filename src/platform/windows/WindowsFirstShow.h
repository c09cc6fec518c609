#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Shows a top-level window as the active one, so that its keys work at once.

    The Windows peer shows a window with ShowWindow (SW_SHOWNA), which leaves
    it inactive: the window that started the program keeps the keyboard, and
    no key reaches the new window until it is clicked. A program's first
    window is one the user asked for, and Windows lets the starting program
    hand it the foreground. */
class WindowsFirstShow final
{
public:
    static void show (juce::Component& window);

    WindowsFirstShow() = delete;
};

} // namespace veltrane

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace veltrane
{

/** Keeps the size limits that the window manager sees for a top-level window on
    the values meant for its content.

    The framework subtracts the window manager's frame from the limits it
    advertises (a window manager with a 27-pixel frame would let the content
    shrink 27 pixels below its minimum), and drops the limits altogether when it
    moves the window itself. This gives the window a constrainer whose stored
    limits make up for the frame, while the window's own bounds are still checked
    against the true limits, and watches the window's size hints over a
    connection of its own to put them back whenever they differ. */
class LinuxSizeHints final
{
public:
    LinuxSizeHints (juce::ResizableWindow& window, int minWidth, int minHeight, int maxWidth, int maxHeight);
    ~LinuxSizeHints();

    /** Empty when an X display can be opened, otherwise a one-line explanation
        naming the display that was tried. */
    static juce::String describeMissingDisplay();

private:
    class Constrainer;

    void handleEvents();
    void followFrame();
    void enforce();

    juce::ResizableWindow& window;
    std::unique_ptr<Constrainer> constrainer;
    void* display = nullptr;
    unsigned long windowHandle = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxSizeHints)
};

} // namespace veltrane

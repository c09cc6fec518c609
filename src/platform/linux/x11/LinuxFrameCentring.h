#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{

/** Centres a top-level window by its frame once the window manager has framed it.

    The framework centres a window by its content (Component::centreWithSize)
    and asks for that place before any frame exists, so a window manager that
    puts the frame's corner there (ICCCM NorthWest gravity: openbox, icewm,
    fluxbox, metacity, mutter) leaves the framed window half a title bar low.
    Once the frame is known and the window sits where that rule put it, this
    moves it once so that the frame's centre is the centre asked for; a window
    that the window manager or the user put elsewhere stays there. It looks
    for a few seconds after the window is shown, then no more. */
class LinuxFrameCentring final : private juce::ComponentListener, private juce::Timer
{
public:
    /** The window's bounds now are the centred place asked for. */
    explicit LinuxFrameCentring (juce::Component& window);
    ~LinuxFrameCentring() override;

    /** Where the content goes so that a frame of these extents around it is
        centred where content of the asked bounds would be. */
    static juce::Point<int> contentPositionFor (juce::Rectangle<int> asked,
                                                const juce::BorderSize<int>& frame) noexcept;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void timerCallback() override { check(); }
    void check();
    void moveFrameBy (juce::Point<int> logicalOffset);
    void finish();

    juce::Component& window;
    const juce::Rectangle<int> asked;
    bool finished = false;
    int checks = 0;
    juce::WeakReference<LinuxFrameCentring>::Master masterReference;
    friend class juce::WeakReference<LinuxFrameCentring>;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxFrameCentring)
};

} // namespace veltrane

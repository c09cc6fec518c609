#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace veltrane
{

/** The window's size limits, held by the program where the framework's
    Windows peer misses them.

    The peer holds a window to its constrainer itself (handlePositionChanging,
    handleSizeConstraining), but to the native window's outer size, frame and
    all, with limits meant for the content: under Wine's frame the content
    stops at 802 x 623 instead of 810 x 650. It leaves a maximised window alone
    and never answers WM_GETMINMAXINFO, so maximising fills the screen and
    stretches the panel. And under Wine, which gives the X window manager no
    size hints for a resizable window, a size that the window manager set and
    the peer cut down stays on the X window: the window shows more than its
    content.

    This answers WM_GETMINMAXINFO with the limits in device pixels plus the
    frame, holds every size change to the limits on the client area with the
    peer's constrainer off meanwhile, sends a size it cut down again so that
    Wine passes it on to the window manager, takes the maximise box off (a
    window that may grow by 10 pixels has no use for it), and restores a window
    that a window manager maximises all the same. */
class WindowsSizeLimits final : private juce::ComponentMovementWatcher, private juce::Timer
{
public:
    explicit WindowsSizeLimits (juce::ResizableWindow& window);
    ~WindowsSizeLimits() override;

    /** Holds the size of a WINDOWPOS to the limits; whether it had to. */
    bool limit (void* windowPos) const;

    /** Fills in a MINMAXINFO for the native window. */
    void fill (void* minMaxInfo) const;

    /** Runs a message through the peer with its constrainer off. */
    juce::pointer_sized_int withoutPeerConstrainer (const std::function<juce::pointer_sized_int()>& handle);

    /** The native window was maximised (WM_SIZE). */
    void maximised();

    /** The peer kept the native window from taking a size it was given. */
    void sizeRefused();

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void timerCallback() override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}

    struct Frame
    {
        int width, height; // device pixels round the client area
        double scale;      // device pixels per logical pixel
    };
    std::optional<Frame> frameAndScale() const;

    void attach();
    void detach();

    juce::ResizableWindow& window;
    void* attachedTo = nullptr;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsSizeLimits)
};

} // namespace veltrane

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace veltrane
{

/** Keeps the size limits that the window manager sees for a top-level window on
    the values meant for its content, in device pixels at the scale the window
    is drawn at.

    The framework subtracts the window manager's frame from the limits it
    advertises (a window manager with a 27-pixel frame would let the content
    shrink 27 pixels below its minimum), mixes the frame's logical size with
    device pixels on a scaled desktop, and drops the limits altogether when it
    moves the window itself. This gives the window a constrainer whose stored
    limits make the framework's own hints come out as near the true ones as its
    arithmetic allows, while the window's own bounds are still checked against
    the true limits, and watches the window's property changes as the
    framework's connection reads them to put the hints back whenever they
    differ. (A connection of its own for the watch cost the program about
    70 KiB of buffers and a round trip when the window closes.) Until a
    window manager has taken the window it also keeps the place and size the
    framework asked for in the hints, which the framework drops when it
    rewrites the limits.
    It follows the window onto the desktop and onto each new native window. */
class LinuxSizeHints final : private juce::ComponentListener, private juce::AsyncUpdater
{
public:
    LinuxSizeHints (juce::ResizableWindow& window, int minWidth, int minHeight, int maxWidth, int maxHeight);
    ~LinuxSizeHints() override;

    /** Puts the limits back now, for when the framework has just rewritten the
        hints and the window manager may read them before the event loop runs. */
    void reapply();

    /** Stops watching the hints, for a window about to go: what the window
        manager does with them on the window's way out needs no answer. The
        limits stay. */
    void stopWatching();

    struct Limits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;

        bool operator== (const Limits& other) const noexcept
        {
            return minWidth == other.minWidth && minHeight == other.minHeight && maxWidth == other.maxWidth &&
                   maxHeight == other.maxHeight;
        }
        bool operator!= (const Limits& other) const noexcept { return !operator== (other); }
    };

    /** Each limit at the given scale, rounded to the nearest device pixel as the
        framework rounds the window's bounds. */
    static Limits toDevicePixels (const Limits& logical, double scale) noexcept;

    /** What the constrainer stores so that the framework, which writes
        (int) (scale * stored) - frame for each limit, comes as near the device
        limits as whole numbers allow, never tighter than them: a window the
        framework has just sized to a limit is not changed by the window
        manager before the true hints are back. The frame is the framework's
        own, in logical pixels. */
    static Limits forFrameworkHints (const Limits& logical, double scale,
                                     const juce::BorderSize<int>& frame) noexcept;

private:
    class Constrainer;

    void componentParentHierarchyChanged (juce::Component&) override;
    void handleAsyncUpdate() override;
    void attach();
    double currentScale() const;
    void followFrame();
    void enforce();
    void bringInsideLimits();
    bool isManaged() const;

    juce::ResizableWindow& window;
    std::unique_ptr<Constrainer> constrainer;
    void* display = nullptr;
    unsigned long windowHandle = 0;
    bool watching = false;
    std::optional<juce::Rectangle<int>> askedPlacement;

    friend struct LinuxSizeHintsWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxSizeHints)
};

} // namespace veltrane

/*
 * Holds a window's advertised size limits at their content values from two sides. A constrainer
 * installed in the window carries limits enlarged by the frame, while a separate X connection
 * listens for property changes on the native window and rewrites its size hints when they differ.
 * The constructor installs the constrainer, enforces the hints once and hands the connection to
 * the event loop; later property changes run handleEvents, which calls followFrame and then
 * enforce. Without a native handle or a connection, only the constrainer works.
 */
#include "LinuxSizeHints.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace veltrane
{

namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}
} // namespace

/** Stores the limits plus the frame, which is what the framework reads when it
    writes the window manager's hints, but checks bounds against the true limits. */
class LinuxSizeHints::Constrainer final : public juce::ComponentBoundsConstrainer
{
public:
    Constrainer (int minimumW, int minimumH, int maximumW, int maximumH)
    {
        contentLimits.setSizeLimits (minimumW, minimumH, maximumW, maximumH);
        contentLimits.setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
        setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
        compensateFor ({});
    }

    // Starts from contentLimits each time, so repeated calls replace the frame allowance instead
    // of adding to it: a minimum height of 300 with a 27-pixel frame is stored as 327, and a later
    // frame of 30 gives 330.
    void compensateFor (juce::BorderSize<int> frame)
    {
        const auto w = frame.getLeftAndRight(), h = frame.getTopAndBottom();
        setSizeLimits (contentLimits.getMinimumWidth() + w, contentLimits.getMinimumHeight() + h,
                       contentLimits.getMaximumWidth() + w, contentLimits.getMaximumHeight() + h);
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override
    {
        // The base class would measure against the enlarged limits and stop at 327 in that
        // example; the delegate stops at 300.
        contentLimits.checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                   isStretchingBottom, isStretchingRight);
    }

    /** The limits meant for the content, without the frame. */
    const juce::ComponentBoundsConstrainer& getContentLimits() const noexcept { return contentLimits; }

private:
    juce::ComponentBoundsConstrainer contentLimits;
};

LinuxSizeHints::LinuxSizeHints (juce::ResizableWindow& w, int minW, int minH, int maxW, int maxH)
    : window (w)
    , constrainer (std::make_unique<Constrainer> (minW, minH, maxW, maxH))
{
    window.setConstrainer (constrainer.get());
    followFrame();

    // Read after setConstrainer, which may replace the native window and with it the handle.
    windowHandle = (unsigned long) (juce::pointer_sized_uint) window.getWindowHandle();

    if (windowHandle == 0)
        return;

    display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // An X event mask belongs to one client, so this leaves the framework's own selection on the
    // window untouched.
    XSelectInput (asDisplay (display), (Window) windowHandle, PropertyChangeMask);
    enforce();
    // The round trip in enforce may already have queued events, which would not wake the poll
    // registered below.
    handleEvents();

    juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (asDisplay (display)),
                                              [this] (int) { handleEvents(); });
}

LinuxSizeHints::~LinuxSizeHints()
{
    // Only our own constrainer is taken back, and before the member is destroyed, so the window
    // keeps no pointer to it.
    if (window.getConstrainer() == constrainer.get())
        window.setConstrainer (nullptr);

    if (display == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (asDisplay (display)));
    XCloseDisplay (asDisplay (display));
}

void LinuxSizeHints::followFrame()
{
    // Until a peer reports its frame, the last allowance stays, which is zero at first.
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            constrainer->compensateFor (*frame);
}

juce::String LinuxSizeHints::describeMissingDisplay()
{
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return "needs a graphical display, but DISPLAY is not set";

    if (auto* d = XOpenDisplay (name))
    {
        XCloseDisplay (d);
        return {};
    }

    return "needs a graphical display, but cannot open display \"" + juce::String (name) + "\"";
}

void LinuxSizeHints::handleEvents()
{
    auto* d = asDisplay (display);

    // Xlib may pull events into its queue while waiting for a reply, where the
    // event loop's poll never sees them, so drain until nothing is left.
    for (;;)
    {
        bool propertyChanged = false;

        while (XPending (d) > 0)
        {
            XEvent event;
            XNextEvent (d, &event);
            propertyChanged = propertyChanged || event.type == PropertyNotify;
        }

        // Our own write causes one more pass: its notification is drained, enforce finds the
        // values right and writes nothing, and the loop ends here.
        if (!propertyChanged)
            return;

        // The frame's extents arrive as a property too; the framework reads them
        // from the same change.
        followFrame();
        enforce();
    }
}

void LinuxSizeHints::enforce()
{
    auto* d = asDisplay (display);
    auto* hints = XAllocSizeHints();

    if (hints == nullptr)
        return;

    const auto& limits = constrainer->getContentLimits();
    long supplied = 0;

    // Setting the hints replaces the whole property, so the present ones are read first and kept;
    // a window without any starts with no flags.
    if (XGetWMNormalHints (d, (Window) windowHandle, hints, &supplied) == 0)
        hints->flags = 0;

    const bool alreadyRight =
        (hints->flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) &&
        hints->min_width == limits.getMinimumWidth() && hints->min_height == limits.getMinimumHeight() &&
        hints->max_width == limits.getMaximumWidth() && hints->max_height == limits.getMaximumHeight();

    // Only rewrite when different, so our own change does not start another round.
    if (!alreadyRight)
    {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = limits.getMinimumWidth();
        hints->min_height = limits.getMinimumHeight();
        hints->max_width = limits.getMaximumWidth();
        hints->max_height = limits.getMaximumHeight();
        XSetWMNormalHints (d, (Window) windowHandle, hints);
        XFlush (d);
    }

    XFree (hints);
}

} // namespace veltrane

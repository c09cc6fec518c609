#include "LinuxX11.h"

#include "LinuxSizeHints.h"

#include <juce_events/juce_events.h>

#include <X11/Xatom.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>

namespace veltrane
{

namespace
{
Display* asDisplay (void* d)
{
    return static_cast<Display*> (d);
}

/** The framework's own hint for one stored limit: jmax (1, (int) (scale * stored) - frame). */
int frameworkHint (int stored, double scale, int frame) noexcept
{
    return juce::jmax (1, (int) (scale * stored) - frame);
}

/** The largest stored value whose framework hint is at most the device limit. */
int storedMinimum (int device, double scale, int frame) noexcept
{
    auto stored = (int) ((device + frame) / scale) + 2;

    while (stored > 1 && frameworkHint (stored, scale, frame) > device)
        --stored;

    return stored;
}

/** The smallest stored value whose framework hint is at least the device limit. */
int storedMaximum (int device, double scale, int frame) noexcept
{
    auto stored = juce::jmax (1, (int) ((device + frame) / scale) - 1);

    while (frameworkHint (stored, scale, frame) < device)
        ++stored;

    return stored;
}
} // namespace

/** Stores what the framework reads when it writes the window manager's hints,
    but checks bounds against the true limits. */
class LinuxSizeHints::Constrainer final : public juce::ComponentBoundsConstrainer
{
public:
    Constrainer (juce::Component& w, const Limits& content)
        : window (w)
    {
        contentLimits.setSizeLimits (content.minWidth, content.minHeight, content.maxWidth,
                                     content.maxHeight);
        contentLimits.setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
        setMinimumOnscreenAmounts (0x10000, 16, 24, 16);
        store (content);
    }

    void store (const Limits& stored)
    {
        setSizeLimits (stored.minWidth, stored.minHeight, stored.maxWidth, stored.maxHeight);
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override
    {
        // The framework hands in the bounds with its idea of the frame added;
        // the content inside them is what the limits are for. Whole logical sizes
        // inside the logical limits are exactly those whose rounded device sizes
        // lie inside the device limits, at any scale.
        const auto frame = currentFrame();
        auto content = frame.subtractedFrom (bounds);
        contentLimits.checkBounds (content, frame.subtractedFrom (previousBounds), limits, isStretchingTop,
                                   isStretchingLeft, isStretchingBottom, isStretchingRight);
        bounds = frame.addedTo (content);
    }

    /** The limits meant for the content, in logical pixels, without the frame. */
    Limits getContentLimits() const noexcept
    {
        return {contentLimits.getMinimumWidth(), contentLimits.getMinimumHeight(),
                contentLimits.getMaximumWidth(), contentLimits.getMaximumHeight()};
    }

    /** The frame as the framework holds it, in logical pixels. */
    juce::BorderSize<int> currentFrame() const
    {
        if (auto* peer = window.getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                return *frame;

        return {};
    }

private:
    juce::Component& window;
    juce::ComponentBoundsConstrainer contentLimits;
};

LinuxSizeHints::Limits LinuxSizeHints::toDevicePixels (const Limits& logical, double scale) noexcept
{
    return {juce::roundToInt (logical.minWidth * scale), juce::roundToInt (logical.minHeight * scale),
            juce::roundToInt (logical.maxWidth * scale), juce::roundToInt (logical.maxHeight * scale)};
}

LinuxSizeHints::Limits LinuxSizeHints::forFrameworkHints (const Limits& logical, double scale,
                                                          const juce::BorderSize<int>& frame) noexcept
{
    const auto device = toDevicePixels (logical, scale);
    const auto w = frame.getLeftAndRight(), h = frame.getTopAndBottom();
    return {storedMinimum (device.minWidth, scale, w), storedMinimum (device.minHeight, scale, h),
            storedMaximum (device.maxWidth, scale, w), storedMaximum (device.maxHeight, scale, h)};
}

// The one watch's window and the converter it wraps; touched only under the
// display's lock, where Xlib calls the converter too, as it reads each event.
struct LinuxSizeHintsWatch
{
    using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

    static inline LinuxSizeHints* active = nullptr;
    static inline WireToEvent previous = nullptr;

    static Bool convert (Display* d, XEvent* event, xEvent* wire)
    {
        if (previous == nullptr || !previous (d, event, wire))
            return False;

        // No X request here: Xlib holds the display. The event goes on to the
        // framework, and the hints are looked at once it has handled it.
        if (auto* hints = active; hints != nullptr && event->type == PropertyNotify &&
                                  hints->windowHandle != 0 && event->xproperty.window == hints->windowHandle)
            hints->triggerAsyncUpdate();

        return True;
    }
};

LinuxSizeHints::LinuxSizeHints (juce::ResizableWindow& w, int minW, int minH, int maxW, int maxH)
    : window (w)
    , constrainer (std::make_unique<Constrainer> (w, Limits{minW, minH, maxW, maxH}))
{
    window.setConstrainer (constrainer.get());
    followFrame();

    // The framework asks for property changes on each window it makes.
    if (auto* d = x11::frameworkDisplay(); d != nullptr && LinuxSizeHintsWatch::active == nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        display = d;
        watching = true;
        LinuxSizeHintsWatch::active = this;
        LinuxSizeHintsWatch::previous = XESetWireToEvent (d, PropertyNotify, &LinuxSizeHintsWatch::convert);
    }

    // The window may go on the desktop later, or get another native window.
    window.addComponentListener (this);
    attach();
}

LinuxSizeHints::~LinuxSizeHints()
{
    window.removeComponentListener (this);

    if (window.getConstrainer() == constrainer.get())
        window.setConstrainer (nullptr);

    stopWatching();
}

void LinuxSizeHints::stopWatching()
{
    cancelPendingUpdate();

    if (!watching)
        return;

    watching = false;

    // Only while the framework still has the connection this was set up on.
    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (x11::frameworkDisplay() == asDisplay (display))
        XESetWireToEvent (asDisplay (display), PropertyNotify, LinuxSizeHintsWatch::previous);

    LinuxSizeHintsWatch::active = nullptr;
    LinuxSizeHintsWatch::previous = nullptr;
    display = nullptr;
}

void LinuxSizeHints::componentParentHierarchyChanged (juce::Component&)
{
    attach();
}

void LinuxSizeHints::attach()
{
    const auto handle = window.isOnDesktop() ? (unsigned long) x11::nativeWindowOf (window) : 0ul;

    if (handle == windowHandle)
        return;

    windowHandle = handle;
    askedPlacement.reset();
    reapply();
}

void LinuxSizeHints::reapply()
{
    if (windowHandle == 0 || !watching)
        return;

    followFrame();
    enforce();
}

double LinuxSizeHints::currentScale() const
{
    if (auto* peer = window.getPeer())
        return peer->getPlatformScaleFactor();

    return 1.0;
}

void LinuxSizeHints::followFrame()
{
    constrainer->store (
        forFrameworkHints (constrainer->getContentLimits(), currentScale(), constrainer->currentFrame()));
}

void LinuxSizeHints::handleAsyncUpdate()
{
    if (windowHandle == 0 || !watching)
        return;

    // The frame's extents arrive as a property too, which the framework has
    // read by now.
    reapply();
    bringInsideLimits();
}

void LinuxSizeHints::bringInsideLimits()
{
    // A window manager that read the hints while the framework had dropped the
    // limits may have let the window grow or shrink past them. Only the size is
    // asked for: while a window manager frames the window the framework takes
    // each passing geometry from ConfigureNotify (LinuxComponentPeer::
    // updateWindowBounds), such as the frame's first corner at the top left,
    // and moving the window back to that would keep it there.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* d = asDisplay (display);
    Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    if (XGetGeometry (d, (Window) windowHandle, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return;

    const auto limits = toDevicePixels (constrainer->getContentLimits(), currentScale());
    const auto w = juce::jlimit (limits.minWidth, limits.maxWidth, (int) width);
    const auto h = juce::jlimit (limits.minHeight, limits.maxHeight, (int) height);

    if (w != (int) width || h != (int) height)
    {
        XResizeWindow (d, (Window) windowHandle, (unsigned int) w, (unsigned int) h);
        XFlush (d);
    }
}

bool LinuxSizeHints::isManaged() const
{
    // A window manager puts WM_STATE on each window it has taken.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* d = asDisplay (display);
    const auto wmState = XInternAtom (d, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;

    const auto found = XGetWindowProperty (d, (Window) windowHandle, wmState, 0, 2, False, wmState, &type,
                                           &format, &items, &remaining, &data) == Success &&
                       type == wmState;

    if (data != nullptr)
        XFree (data);

    return found;
}

void LinuxSizeHints::enforce()
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* d = asDisplay (display);
    auto* hints = XAllocSizeHints();

    if (hints == nullptr)
        return;

    // The scale the window is drawn at: when the desktop's factor changes the
    // framework takes it up at the window's next move, and rewrites the hints
    // there, which brings us here again.
    const auto deviceLimits = toDevicePixels (constrainer->getContentLimits(), currentScale());
    long supplied = 0;

    if (XGetWMNormalHints (d, (Window) windowHandle, hints, &supplied) == 0)
        hints->flags = 0;

    const bool alreadyRight =
        (hints->flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) &&
        hints->min_width == deviceLimits.minWidth && hints->min_height == deviceLimits.minHeight &&
        hints->max_width == deviceLimits.maxWidth && hints->max_height == deviceLimits.maxHeight;

    // The framework states the place it wants with its bounds (USPosition and
    // USSize), then drops them when it rewrites the limits on the next
    // ConfigureNotify (XWindowSystem::updateConstraints). A window manager that
    // reads the hints only then puts the window where it likes (fluxbox: the
    // top left), so until it has taken the window they stay.
    constexpr long placementFlags = USPosition | USSize;
    bool placementRestored = false;

    if ((hints->flags & placementFlags) == placementFlags)
    {
        askedPlacement = juce::Rectangle<int> (hints->x, hints->y, hints->width, hints->height);
    }
    else if (askedPlacement && !isManaged())
    {
        hints->flags |= placementFlags;
        hints->x = askedPlacement->getX();
        hints->y = askedPlacement->getY();
        hints->width = askedPlacement->getWidth();
        hints->height = askedPlacement->getHeight();
        placementRestored = true;
    }

    // Only rewrite when different, so our own change does not start another round.
    if (!alreadyRight || placementRestored)
    {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = deviceLimits.minWidth;
        hints->min_height = deviceLimits.minHeight;
        hints->max_width = deviceLimits.maxWidth;
        hints->max_height = deviceLimits.maxHeight;
        XSetWMNormalHints (d, (Window) windowHandle, hints);
        XFlush (d);
    }

    XFree (hints);
}

} // namespace veltrane

#include "LinuxX11.h"

#include "LinuxFirstFrame.h"

#include <X11/Xlibint.h>

namespace veltrane
{

namespace
{
using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);
} // namespace

// The one window whose exposures are filtered, and the converter it wraps;
// touched only under the display's lock, where Xlib calls the converter too.
struct LinuxFirstFrameFilter
{
    static inline LinuxFirstFrame* active = nullptr;
    static inline WireToEvent previous = nullptr;

    static Bool convert (::Display* display, XEvent* event, xEvent* wire)
    {
        if (previous == nullptr || !previous (display, event, wire))
            return False;

        const auto* frame = active;

        // Not queued: the first frame's image reached the server after it.
        return frame == nullptr || event->type != Expose || event->xexpose.window != frame->windowHandle ||
                       !frame->covers (event->xexpose.serial)
                   ? True
                   : False;
    }
};

bool LinuxFirstFrame::isCoveredByFirstFrame (unsigned long exposeSerial, unsigned long imageRequest) noexcept
{
    // Serials wrap; the difference tells which came first.
    return (long) (exposeSerial - imageRequest) < 0;
}

bool LinuxFirstFrame::covers (unsigned long exposeSerial) const noexcept
{
    // Read while the frame is still being drawn, the Expose came before its image.
    return !imageSent || isCoveredByFirstFrame (exposeSerial, imageRequest);
}

LinuxFirstFrame::LinuxFirstFrame (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* xDisplay = x11::frameworkDisplay();

    if (peer == nullptr)
        return;

    if (xDisplay == nullptr || LinuxFirstFrameFilter::active != nullptr)
    {
        peer->performAnyPendingRepaintsNow();
        return;
    }

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        display = xDisplay;
        windowHandle = x11::nativeWindowOf (window);
        LinuxFirstFrameFilter::active = this;
        LinuxFirstFrameFilter::previous =
            XESetWireToEvent (xDisplay, Expose, &LinuxFirstFrameFilter::convert);

        // Those read already (the framework's round trips since the map request)
        // wait in the queue; the frame comes after them too.
        XEvent queued;
        while (XCheckTypedWindowEvent (xDisplay, (::Window) windowHandle, Expose, &queued))
        {
        }
    }

    peer->performAnyPendingRepaintsNow();

    // The window's whole area is one rectangle: one image request, the paint's last.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    imageRequest = NextRequest (xDisplay) - 1;
    imageSent = true;
}

LinuxFirstFrame::~LinuxFirstFrame()
{
    auto* xDisplay = static_cast<::Display*> (display);

    if (xDisplay == nullptr || LinuxFirstFrameFilter::active != this)
        return;

    // Only while the framework still has the connection this was set up on.
    juce::XWindowSystemUtilities::ScopedXLock lock;

    if (x11::frameworkDisplay() == xDisplay)
        XESetWireToEvent (xDisplay, Expose, LinuxFirstFrameFilter::previous);

    LinuxFirstFrameFilter::active = nullptr;
    LinuxFirstFrameFilter::previous = nullptr;
}

} // namespace veltrane

// The framework declares its X connection only behind this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "LinuxFrameCentring.h"

#include <X11/Xatom.h>

namespace veltrane
{

namespace
{
// How long the window manager may take to frame the window: 20 ms apart, 5 s.
constexpr int checkInterval = 20;
constexpr int maximumChecks = 250;
} // namespace

LinuxFrameCentring::LinuxFrameCentring (juce::Component& w)
    : window (w)
    , asked (w.getBounds())
{
    window.addComponentListener (this);
    startTimer (checkInterval);
}

LinuxFrameCentring::~LinuxFrameCentring()
{
    finish();
    masterReference.clear();
}

juce::Point<int> LinuxFrameCentring::contentPositionFor (juce::Rectangle<int> area,
                                                         const juce::BorderSize<int>& frame) noexcept
{
    // The frame's centre on the content's: half the difference of opposite sides.
    const auto halfOf = [] (int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };
    return area.getPosition() + juce::Point<int> (halfOf (frame.getLeft() - frame.getRight()),
                                                  halfOf (frame.getTop() - frame.getBottom()));
}

void LinuxFrameCentring::componentMovedOrResized (juce::Component&, bool, bool)
{
    // The peer reads the frame's extents just after it takes the bounds that
    // a window manager's reparenting brings, so look once it has.
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<LinuxFrameCentring> (this)]
        {
            if (weak != nullptr)
                weak->check();
        });
}

void LinuxFrameCentring::check()
{
    if (finished)
        return;

    if (++checks > maximumChecks)
    {
        finish();
        return;
    }

    auto* peer = window.getPeer();
    juce::ComponentPeer::OptionalBorderSize frame;

    if (peer != nullptr)
        frame = peer->getFrameSizeIfPresent();

    // Not framed yet, or framed with nothing to centre; on the way there the
    // framework may pass through other sizes.
    if (!frame || frame->getLeftAndRight() + frame->getTopAndBottom() == 0 ||
        window.getWidth() != asked.getWidth() || window.getHeight() != asked.getHeight())
        return;

    // Only where the window manager put the frame's corner at the place asked
    // for; on the way there the framework may pass through other places.
    const auto placed = asked.getPosition() + juce::Point<int> (frame->getLeft(), frame->getTop());

    if (window.getPosition().getDistanceFrom (placed) <= 1)
    {
        finish();
        moveFrameBy (contentPositionFor (asked, *frame) - placed);
    }
}

void LinuxFrameCentring::moveFrameBy (juce::Point<int> logicalOffset)
{
    // The position alone, in the X server's own pixels, and with no size: a
    // resize on its way from the framework or a person is not undone.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    if (windowSystem == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    auto* display = windowSystem->getDisplay();
    const auto offset = (logicalOffset.toDouble() * peer->getPlatformScaleFactor()).roundToInt();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto extents = XInternAtom (display, "_NET_FRAME_EXTENTS", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (extents == None || XGetWindowProperty (display, handle, extents, 0, 4, False, XA_CARDINAL, &type,
                                               &format, &items, &remaining, &data) != Success)
        return;

    const auto* values = reinterpret_cast<const long*> (data);
    const auto left = items == 4 ? (int) values[0] : 0, top = items == 4 ? (int) values[2] : 0;

    if (data != nullptr)
        XFree (data);

    ::Window child = 0;
    int x = 0, y = 0;

    if (items != 4 ||
        XTranslateCoordinates (display, handle, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return;

    // Where the frame's corner is to go: a window manager takes a framed
    // window's requested position as that (NorthWest gravity).
    XMoveWindow (display, handle, x - left + offset.x, y - top + offset.y);
    XFlush (display);
}

void LinuxFrameCentring::finish()
{
    if (finished)
        return;

    finished = true;
    stopTimer();
    window.removeComponentListener (this);
}

} // namespace veltrane

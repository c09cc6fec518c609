#include "LinuxX11.h"

#include "LinuxEventQueueWatch.h"

namespace veltrane
{

LinuxEventQueueWatch::LinuxEventQueueWatch (juce::Component& window)
    : frames (&window, [this] { wakeReaderIfEventsWait(); })
{
    auto* display = x11::frameworkDisplay();

    if (display == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // The framework drops whatever arrives for a window it does not know.
    XSetWindowAttributes attributes{};
    wakeWindow = XCreateWindow (display, DefaultRootWindow (display), -1, -1, 1, 1, 0, CopyFromParent,
                                InputOnly, nullptr /* the parent's visual */, 0, &attributes);
}

LinuxEventQueueWatch::~LinuxEventQueueWatch()
{
    auto* display = x11::frameworkDisplay();

    if (display != nullptr && wakeWindow != 0)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XDestroyWindow (display, wakeWindow);
        XFlush (display);
    }
}

void LinuxEventQueueWatch::wakeReaderIfEventsWait()
{
    auto* display = x11::frameworkDisplay();

    if (display == nullptr || wakeWindow == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only looks at what is already queued; reads nothing from the server.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return;

    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = wakeWindow;
    wake.xclient.message_type = None; // no meaning: only its arrival counts
    wake.xclient.format = 32;

    // With an empty mask the server hands the event to the window's creator: the framework.
    XSendEvent (display, wakeWindow, False, NoEventMask, &wake);
    XFlush (display);
}

} // namespace veltrane

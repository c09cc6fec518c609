/*
 * Filters ConfigureNotify events as Xlib decodes them, so that one judged a repeat never enters
 * the event queue. The constructor installs a converter and lends it a Memory through file-level
 * pointers. The converter runs the one it replaced, then asks Memory; the destructor puts the old
 * one back.
 */
#include "LinuxX11.h"

#include "LinuxRepeatedConfigure.h"

#include <X11/Xlibint.h>

namespace veltrane
{

bool LinuxRepeatedConfigure::Memory::isRepeat (const Geometry& event, bool synthetic) noexcept
{
    auto known = std::find_if (lastSynthetic.begin(), lastSynthetic.end(),
                               [&] (const Geometry& g) { return g.window == event.window; });

    if (!synthetic)
    {
        // The server's own word: whatever the window manager says next is news.
        if (known != lastSynthetic.end())
            *known = {};

        return false;
    }

    if (known != lastSynthetic.end())
    {
        // The whole geometry counts: after a synthetic event at 10,20 the same again is a repeat,
        // but 10,21 passes and becomes the one to compare with.
        const auto repeat = *known == event;
        *known = event;
        return repeat;
    }

    lastSynthetic[nextSlot] = event;
    // Wraps from 7 to 0, so a ninth window overwrites the slot filled first.
    nextSlot = (nextSlot + 1) % lastSynthetic.size();
    return false;
}

namespace
{
using WireToEvent = Bool (*) (::Display*, XEvent*, xEvent*);

// Touched only under the display's lock, where Xlib calls the converter too.
WireToEvent previousConverter = nullptr;
LinuxRepeatedConfigure::Memory* activeMemory = nullptr;

Bool convert (::Display* display, XEvent* event, xEvent* wire)
{
    // The previous converter fills in the event, so it must run before any field is read.
    if (previousConverter == nullptr || !previousConverter (display, event, wire))
        return False;

    if (activeMemory == nullptr || event->type != ConfigureNotify)
        return True;

    const auto& configure = event->xconfigure;
    const LinuxRepeatedConfigure::Geometry geometry{configure.window, configure.x,
                                                    configure.y,      configure.width,
                                                    configure.height, configure.border_width};

    return activeMemory->isRepeat (geometry, configure.send_event != False) ? False : True;
}
} // namespace

LinuxRepeatedConfigure::LinuxRepeatedConfigure()
{
    auto* xDisplay = x11::frameworkDisplay();

    // A second instance leaves its display null, so its destructor does not disturb the first
    // one's filter.
    if (xDisplay == nullptr || activeMemory != nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    display = xDisplay;
    memory = std::make_unique<Memory>();
    activeMemory = memory.get();
    previousConverter = XESetWireToEvent (xDisplay, ConfigureNotify, &convert);
}

LinuxRepeatedConfigure::~LinuxRepeatedConfigure()
{
    if (display == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only while the framework still has the connection this was set up on.
    if (x11::frameworkDisplay() == static_cast<::Display*> (display))
        XESetWireToEvent (static_cast<::Display*> (display), ConfigureNotify, previousConverter);

    // Cleared under the lock, before the memory member is freed, so the converter cannot reach a
    // dead Memory.
    activeMemory = nullptr;
    previousConverter = nullptr;
}

} // namespace veltrane

/*
 * Puts a wrapper in place of xGetWindowProperty in the framework's table of X functions. A
 * property read through that entry runs the real function first, and the wrapper then passes its
 * reply on or empties it. The constructor stores the atom before it installs the wrapper, and the
 * destructor puts the entry back. The real function and the atom are file-wide, as a plain
 * function pointer carries no object.
 */
#include "LinuxX11.h"

#include "LinuxXSettingsGuard.h"

#include <atomic>
#include <utility>

namespace veltrane
{

namespace
{
using Symbols = juce::X11Symbols;

Symbols::XGetWindowProperty realGetWindowProperty = nullptr;
std::atomic<Atom> settingsAtom{None};

int getWindowProperty (::Display* display, ::Window window, Atom property, long offset, long length,
                       Bool remove, Atom requestedType, Atom* actualType, int* actualFormat,
                       unsigned long* items, unsigned long* bytesAfter, unsigned char** data)
{
    const auto result =
        realGetWindowProperty (display, window, property, offset, length, remove, requestedType, actualType,
                               actualFormat, items, bytesAfter, data);

    // In format 8, items counts bytes: 11 are dropped, 12 pass. A read from a later offset may
    // rightly be short, so it passes too.
    if (result != Success || property == None || property != settingsAtom.load() || offset != 0 ||
        data == nullptr || *data == nullptr || items == nullptr || actualFormat == nullptr ||
        *actualFormat != 8 || *items >= LinuxXSettingsGuard::headerBytes)
        return result;

    // Read as no property at all: the framework then keeps what it has.
    XFree (*data);
    *data = nullptr;
    *items = 0;
    return result;
}
} // namespace

LinuxXSettingsGuard::LinuxXSettingsGuard()
{
    auto* display = x11::frameworkDisplay();
    auto* symbols = Symbols::getInstance();

    // A non-null pointer means the wrapper is in the table; saving it as the real function would
    // have it call itself without end.
    if (display == nullptr || realGetWindowProperty != nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        settingsAtom = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    }

    realGetWindowProperty = std::exchange (symbols->xGetWindowProperty, getWindowProperty);
}

LinuxXSettingsGuard::~LinuxXSettingsGuard()
{
    if (realGetWindowProperty == nullptr)
        return;

    // Unless the framework has loaded its table again since.
    if (auto* symbols = Symbols::getInstanceWithoutCreating();
        symbols != nullptr && symbols->xGetWindowProperty == getWindowProperty)
        symbols->xGetWindowProperty = realGetWindowProperty;

    realGetWindowProperty = nullptr;
}

} // namespace veltrane

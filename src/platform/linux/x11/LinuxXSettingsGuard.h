#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{

/** Keeps a desktop settings property shorter than its header from the framework.

    The framework reads the XSETTINGS property's 12-byte header before it looks
    at the property's length (XWindowSystemUtilities::XSettings::update), and any
    client of the X server may write that property at any time. Written shorter,
    it has the framework read past the property's end, and the serial it finds
    there keeps every later setting from being taken (a serial of 2^31 - 1
    freezes them all). While this object lives, the framework's table of X
    functions reads properties through it, and a settings property too short
    for its header reads as none: the framework keeps the settings it had. The
    framework's first reading, as it opens its connection, comes before this. */
class LinuxXSettingsGuard final
{
public:
    /** The framework's connection must be open. */
    LinuxXSettingsGuard();
    ~LinuxXSettingsGuard();

    /** The bytes of a settings property's header: byte order, padding, serial, count. */
    static constexpr unsigned long headerBytes = 12;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxXSettingsGuard)
};

} // namespace veltrane

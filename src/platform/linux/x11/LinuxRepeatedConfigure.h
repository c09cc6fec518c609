#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace veltrane
{

/** Keeps a window manager's repeated configure events from closing open menus.

    The framework takes every ConfigureNotify of a window with a title bar for
    its title bar being dragged, and closes any menu that window is blocked by
    (XWindowSystem::handleConfigureNotifyEvent, dismissBlockingModals). Window
    managers also send synthetic ConfigureNotify events that move nothing: the
    ICCCM lets them send one at any time, and openbox sends one when a click
    focuses a window again, the very click that opens a context menu, which
    then closed before it was seen. A synthetic event whose geometry is that of
    the last synthetic event for the same window, with no real one between
    them, says nothing new and is dropped as it is read; any other passes. */
class LinuxRepeatedConfigure final
{
public:
    /** Needs the framework's connection open; filters until destroyed. */
    LinuxRepeatedConfigure();
    ~LinuxRepeatedConfigure();

    struct Geometry
    {
        unsigned long window = 0;
        int x = 0, y = 0, width = 0, height = 0, border = 0;

        bool operator== (const Geometry& other) const noexcept
        {
            return window == other.window && x == other.x && y == other.y && width == other.width &&
                   height == other.height && border == other.border;
        }
    };

    /** The rule, for one event of a window: true when it is to be dropped.
        Remembers what it needs for the next call. */
    class Memory final
    {
    public:
        bool isRepeat (const Geometry& event, bool synthetic) noexcept;

    private:
        // A few windows at most are open; a forgotten one only lets an event pass.
        std::array<Geometry, 8> lastSynthetic{};
        size_t nextSlot = 0;
    };

private:
    void* display = nullptr;
    std::unique_ptr<Memory> memory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxRepeatedConfigure)
};

} // namespace veltrane

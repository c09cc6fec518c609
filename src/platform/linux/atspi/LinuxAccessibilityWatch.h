#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace veltrane
{

/** Follows the desktop's accessibility switch after the start, so that a screen
    reader that turns accessibility on later (Orca does as it starts) finds the
    program, as it finds GTK and Qt programs. The bridge is started only when
    the accessibility bus answers "on" at start-up; this watch covers the case
    where it answered "off".

    A private session-bus connection through libdbus-1, opened only here,
    subscribes to org.a11y.Status's PropertiesChanged from org.a11y.Bus; its
    socket is read on the message thread. A signal is only a reason to ask
    again: the answer of LinuxAccessibilityBus::query() decides, so a forged
    or malformed signal starts nothing, and signals arriving in a burst are
    answered by one question at most every recheckIntervalMs (less often when
    the bus is slow to answer). A session bus that
    goes away ends the watch silently. */
class LinuxAccessibilityWatch final : private juce::Timer
{
public:
    /** Watches the session bus of DBUS_SESSION_BUS_ADDRESS; onEnabled is called
        on the message thread, once, when the answer turns to "on" (the watch
        may be deleted from it). */
    explicit LinuxAccessibilityWatch (std::function<void()> onEnabled);
    ~LinuxAccessibilityWatch() override;

    /** Opens the connection and subscribes, if not done yet; the event loop
        does it soon after construction. */
    void connect();

    /** False before connect(), and once the bus could not be reached or went away. */
    bool isWatching() const noexcept { return connection != nullptr; }

    /** The shortest time between two questions to the bus, whatever arrives. */
    static constexpr int recheckIntervalMs = 100;

private:
    void readBus();
    void stopWatching();
    void timerCallback() override;

    std::function<void()> onEnabled;
    void* connection = nullptr;
    int fd = -1;
    std::shared_ptr<LinuxAccessibilityWatch*> reader;
    bool connectionTried = false;
    juce::uint32 lastCheckMs = 0;
    int nextCheckAfterMs = recheckIntervalMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAccessibilityWatch)
};

} // namespace veltrane

#pragma once

#include <juce_events/juce_events.h>

#include <glib.h>

#include <map>
#include <vector>

namespace veltrane
{

/** Runs GLib's default main context inside the framework's event loop.

    The accessibility bridge (GLib and D-Bus code) does its work in sources of
    GLib's default context. Rather than iterating that context on a thread of
    its own, which would need locks around every call into the framework, this
    watches the context's descriptors with the framework's fd callbacks and its
    next timeout with a timer, and dispatches it on the message thread. */
class LinuxGLibLoop final : private juce::Timer, private juce::AsyncUpdater
{
public:
    LinuxGLibLoop();
    ~LinuxGLibLoop() override;

    /** False when another thread already owns the default context. */
    bool isRunning() const noexcept { return owned; }

    /** Dispatches whatever is ready now, then waits for the context again. */
    void iterate();

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void prepareAndWatch();
    void watchDescriptors();

    GMainContext* context = nullptr;
    bool owned = false;
    bool prepared = false;
    bool iterating = false;
    int maxPriority = 0;
    std::vector<GPollFD> records;
    std::map<int, short> watched; // fd -> events asked of the framework's loop

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxGLibLoop)
};

} // namespace veltrane

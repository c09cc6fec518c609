#pragma once

#include <juce_events/juce_events.h>

#include <atk/atk.h>

#include <memory>

namespace veltrane
{

/** ATK's key-event listeners, through which a screen reader hears keys.

    A toolkit offers every key press and release to the listeners that
    atk_add_key_event_listener registered before its widgets see it; atk-bridge
    registers one that asks the registry, where Orca answers whether it used the
    key (its own commands, such as Where Am I). The framework has no such hook,
    so while a listener is registered this takes the key events from the X
    connection as they are read, offers each to the listeners on the message
    thread, and puts back those that no listener consumed, in their order, for
    the framework to handle as before. */
class LinuxAtkKeys final : private juce::AsyncUpdater
{
public:
    /** Installs the listener functions of ATK's utility class and, when the
        framework has an X connection, the hook on its key events. */
    LinuxAtkKeys();
    ~LinuxAtkKeys() override;

    /** Offers one key to every listener; true when one of them consumed it. */
    static bool offer (AtkKeyEventStruct& event);

    /** Whether any listener is registered now. */
    static bool hasListeners();

    struct Held;
    struct Hook;

private:
    friend struct Hook;

    void handleAsyncUpdate() override;
    void release (bool offerFirst);

    std::unique_ptr<Held> held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAtkKeys)
};

} // namespace veltrane

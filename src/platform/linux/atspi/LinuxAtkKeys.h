#pragma once

#include <juce_events/juce_events.h>

#include <atk/atk.h>

namespace veltrane
{

/** ATK's key-event listeners, through which a screen reader hears keys.

    A toolkit offers every key press and release to the listeners that
    atk_add_key_event_listener registered before its widgets see it; atk-bridge
    registers one that asks the registry, where Orca answers whether it used the
    key (its own commands, such as Where Am I). The framework has no such hook,
    so this takes its place in the framework's reading of X events: each key
    event is offered to the listeners on the message thread at the moment the
    framework takes it from the queue to handle it, and one that a listener
    consumed is handed on addressed to no window, which the framework passes
    over. Keys are never taken out of the queue and put back, so they reach
    the framework in the order the server sent them, among all other events:
    a Tab that overtook the Shift pressed before it would lose its Shift. */
class LinuxAtkKeys final
{
public:
    /** Installs the listener functions of ATK's utility class and, when the
        framework has an X connection, takes the framework's event reading. */
    LinuxAtkKeys();
    ~LinuxAtkKeys();

    /** Offers one key to every listener; true when one of them consumed it. */
    static bool offer (AtkKeyEventStruct& event);

    /** Whether any listener is registered now. */
    static bool hasListeners();

    struct Reader;

private:
    bool reading = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxAtkKeys)
};

} // namespace veltrane

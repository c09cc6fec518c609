#pragma once

namespace veltrane
{

/** Whether the desktop runs an accessibility bus that asks applications to
    join it. Screen readers listen on that bus (AT-SPI); without it, or with
    accessibility switched off, joining it would only cost start-up time.

    The question is asked over the session bus in a few lines of D-Bus of our
    own (DBusWire): the D-Bus library and the libraries it brings would take
    longer to load than the whole exchange. */
class LinuxAccessibilityBus final
{
public:
    enum class Answer
    {
        absent,   // no session bus, or nobody provides the accessibility bus
        disabled, // the bus is there but accessibility is switched off
        enabled
    };

    /** Asks the session bus, without starting the accessibility bus's launcher. */
    static Answer query();

    /** The same, from the settings at hand: NO_AT_BRIDGE=1 turns the bridge
        off, AT_SPI_BUS_ADDRESS names the accessibility bus outright. */
    static Answer fromEnvironment (const char* noBridge, const char* explicitBusAddress,
                                   const char* sessionBusAddress);

    /** Whether NO_AT_BRIDGE=1 keeps the bridge off whatever the bus says. */
    static bool isRefusedByEnvironment();

    /** How long the session bus may take to answer, all told. A bus that is
        there answers in about a millisecond; on a loaded machine it can take
        hundreds, and giving up then would leave a screen reader's user without
        the program, so the limit is generous. */
    static constexpr int replyTimeoutMs = 1500;

private:
    static Answer askSessionBus (const char* sessionBusAddress);
};

} // namespace veltrane

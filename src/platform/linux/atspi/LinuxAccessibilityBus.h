#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrane
{

/** Whether the desktop runs an accessibility bus that asks applications to
    join it. Screen readers listen on that bus (AT-SPI); without it, or with
    accessibility switched off, joining it would only cost start-up time.

    The question is asked over the session bus in a few lines of D-Bus of our
    own: the D-Bus library and the libraries it brings would take longer to
    load than the whole exchange. */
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

    /** How long the session bus may take to answer, all told. A bus that is
        there answers in about a millisecond; on a loaded machine it can take
        hundreds, and giving up then would leave a screen reader's user without
        the program, so the limit is generous. */
    static constexpr int replyTimeoutMs = 1500;

    //==============================================================================
    // The D-Bus messages, in and out; public for the tests.

    /** A method call: its bytes on the wire, little-endian, with string arguments. */
    static std::string methodCall (std::uint32_t serial, const std::string& destination,
                                   const std::string& path, const std::string& interfaceName,
                                   const std::string& member, const std::vector<std::string>& stringArguments,
                                   bool autoStart);

    struct Reply
    {
        std::uint8_t type = 0; // 2 method return, 3 error, 4 signal
        std::uint32_t replySerial = 0;
        std::string signature;
        std::optional<bool> variantBoolean; // the body, when it is one boolean in a variant
    };

    /** The length of the first complete message in the bytes, or 0 when more are
        needed; nullopt when they cannot be a message. */
    static std::optional<std::size_t> messageLength (const std::uint8_t* data, std::size_t size);

    /** Reads one complete message; nullopt when it is malformed. */
    static std::optional<Reply> parseMessage (const std::uint8_t* data, std::size_t size);

    /** The socket address of a "unix:path=..." or "unix:abstract=..." bus address. */
    static std::optional<std::string> unixSocketPath (const std::string& busAddress, bool& abstract);

private:
    static Answer askSessionBus (const char* sessionBusAddress);
};

} // namespace veltrane

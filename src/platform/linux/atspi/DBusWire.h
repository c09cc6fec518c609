#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrane
{

/** The few D-Bus messages the accessibility bus's question needs, to and from
    their bytes on the wire, and the socket a bus address names. Pure: no
    socket, no state, every byte read checked against the end it was given.

    Written by hand, not taken from libdbus or GDBus: loading either and the
    libraries they bring would take longer than the whole exchange. */
class DBusWire final
{
public:
    static constexpr std::uint8_t methodReturnType = 2;
    static constexpr std::uint8_t errorType = 3;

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

    DBusWire() = delete;
};

} // namespace veltrane

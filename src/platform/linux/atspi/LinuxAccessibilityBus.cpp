/*
 * Decides whether the desktop wants applications on its accessibility bus. Environment settings
 * are judged first, and only an undecided case opens a Unix socket to the session bus,
 * authenticates, and sends a greeting and two property requests in one go. The replies gather in a
 * byte buffer, which DBusWire cuts into messages, and are matched to the requests by serial
 * number. Sends and receives share one deadline, and a failure in the exchange gives
 * Answer::absent.
 */
#include "LinuxAccessibilityBus.h"

#include "DBusWire.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrane
{

namespace
{
/** A socket to the bus, closed on every way out. */
class Socket
{
public:
    explicit Socket (int f)
        : fd (f)
    {
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close (fd);
    }
    // A copy would close the same descriptor a second time, when the number may already belong to
    // something else.
    Socket (const Socket&) = delete;
    Socket& operator= (const Socket&) = delete;

    int fd;
};

using Clock = std::chrono::steady_clock;

// Cuts down to whole milliseconds and stops at 0, because poll takes a negative timeout as "wait
// for ever". With 0.6 ms left it gives 0, and poll only looks without waiting.
int millisecondsLeft (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return left > 0 ? (int) left : 0;
}

bool sendAll (int fd, const std::string& bytes, Clock::time_point deadline)
{
    std::size_t sent = 0;

    while (sent < bytes.size())
    {
        pollfd p{fd, POLLOUT, 0};

        if (::poll (&p, 1, millisecondsLeft (deadline)) <= 0)
            return false;

        // The socket may take only part of the bytes, so the next round resumes at sent.
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that would end the
        // process; MSG_DONTWAIT leaves the waiting to poll, which knows the deadline.
        const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);

        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;

        if (n > 0)
            sent += (std::size_t) n;
    }

    return true;
}

/** Appends what arrives before the deadline; false when nothing more can come. */
bool receiveSome (int fd, std::vector<std::uint8_t>& into, Clock::time_point deadline)
{
    pollfd p{fd, POLLIN, 0};

    if (::poll (&p, 1, millisecondsLeft (deadline)) <= 0)
        return false;

    std::uint8_t chunk[4096];
    const auto n = ::recv (fd, chunk, sizeof (chunk), MSG_DONTWAIT);

    // Zero bytes mean the bus has closed its end. EAGAIN and EINTR count as success with nothing
    // appended, so a caller must test its own condition again after each call.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;

    if (n > 0)
        into.insert (into.end(), chunk, chunk + n);

    return true;
}

// Gives a connected descriptor that the caller has to close, or -1 when the address is unusable or
// the connection fails.
int connectTo (const std::string& busAddress)
{
    bool abstract = false;
    const auto path = DBusWire::unixSocketPath (busAddress, abstract);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;

    // The extra byte is the closing zero of a file path or the leading zero of an abstract name,
    // so a 108-byte sun_path takes at most 107 bytes of text.
    if (!path || path->size() + 1 > sizeof (address.sun_path))
        return -1;

    // The leading zero of an abstract name comes from the zeroed structure. The length must be
    // exact, as each counted byte is part of such a name: "abc" counts 4 bytes after the offset
    // when abstract, 3 as a file path.
    std::memcpy (address.sun_path + (abstract ? 1 : 0), path->data(), path->size());
    const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + path->size() + (abstract ? 1 : 0));

    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return -1;

    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), length) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

// Two lower-case digits per byte, high half first: the user id "1000" becomes "31303030". The cast
// keeps a negative char from indexing before the table.
std::string hex (const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string result;

    for (const auto c : text)
    {
        result += digits[(std::uint8_t) c >> 4];
        result += digits[(std::uint8_t) c & 15];
    }

    return result;
}
} // namespace

//==============================================================================
LinuxAccessibilityBus::Answer LinuxAccessibilityBus::query()
{
    return fromEnvironment (std::getenv ("NO_AT_BRIDGE"), std::getenv ("AT_SPI_BUS_ADDRESS"),
                            std::getenv ("DBUS_SESSION_BUS_ADDRESS"));
}

bool LinuxAccessibilityBus::isRefusedByEnvironment()
{
    const auto* noBridge = std::getenv ("NO_AT_BRIDGE");
    return noBridge != nullptr && std::strcmp (noBridge, "1") == 0;
}

LinuxAccessibilityBus::Answer LinuxAccessibilityBus::fromEnvironment (const char* noBridge,
                                                                      const char* explicitBusAddress,
                                                                      const char* sessionBusAddress)
{
    // The switch every toolkit's bridge honours.
    if (noBridge != nullptr && std::strcmp (noBridge, "1") == 0)
        return Answer::disabled;

    // An address given outright settles the question as "on"; the bus it names is not contacted
    // here.
    if (explicitBusAddress != nullptr && *explicitBusAddress != 0)
        return Answer::enabled;

    // Without an address a client library would try to start a bus of its own.
    if (sessionBusAddress == nullptr || *sessionBusAddress == 0)
        return Answer::absent;

    return askSessionBus (sessionBusAddress);
}

LinuxAccessibilityBus::Answer LinuxAccessibilityBus::askSessionBus (const char* sessionBusAddress)
{
    // One end time for the whole exchange: if the login took 400 ms of the 1500, the replies have
    // 1100 left.
    const auto deadline = Clock::now() + std::chrono::milliseconds (replyTimeoutMs);
    const Socket bus (connectTo (sessionBusAddress));

    if (bus.fd < 0)
        return Answer::absent;

    // The bus knows who we are from the socket; EXTERNAL names the same user.
    if (!sendAll (bus.fd,
                  std::string (1, '\0') + "AUTH EXTERNAL " + hex (std::to_string (::getuid())) + "\r\n",
                  deadline))
        return Answer::absent;

    std::vector<std::uint8_t> received;

    while (std::find (received.begin(), received.end(), '\n') == received.end())
        if (!receiveSome (bus.fd, received, deadline))
            return Answer::absent;

    // The size test keeps memcmp inside the buffer when the line is shorter than three bytes. A
    // refusal such as "REJECTED" ends here too.
    if (received.size() < 3 || std::memcmp (received.data(), "OK ", 3) != 0)
        return Answer::absent;

    // The bus sends no messages before BEGIN, so only the login line is dropped and the buffer
    // then starts at a message boundary, which messageLength relies on.
    received.clear();

    // Hello first, as the bus requires; then both switches at once. Asking
    // must not launch the accessibility bus where the desktop did not.
    const std::uint32_t isEnabledSerial = 2, screenReaderSerial = 3;
    const auto ask = [] (std::uint32_t serial, const char* property)
    {
        return DBusWire::methodCall (serial, "org.a11y.Bus", "/org/a11y/bus",
                                     "org.freedesktop.DBus.Properties", "Get", {"org.a11y.Status", property},
                                     false);
    };

    if (!sendAll (bus.fd,
                  "BEGIN\r\n" +
                      DBusWire::methodCall (1, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "Hello", {}, true) +
                      ask (isEnabledSerial, "IsEnabled") + ask (screenReaderSerial, "ScreenReaderEnabled"),
                  deadline))
        return Answer::absent;

    std::optional<bool> isEnabled, screenReaderEnabled;
    // Kept apart from the values, because a request answered with an error is settled but has no
    // value; waiting for a value would then run into the deadline.
    bool answered[2] = {false, false};

    while (!(answered[0] && answered[1]))
    {
        const auto length = DBusWire::messageLength (received.data(), received.size());

        if (!length)
            return Answer::absent;

        if (*length == 0)
        {
            if (!receiveSome (bus.fd, received, deadline))
                return Answer::absent;
            continue;
        }

        const auto reply = DBusWire::parseMessage (received.data(), *length);
        // Removed before the reply is judged, so a malformed message or a signal is skipped and
        // the loop moves on to the next one. The parsed reply holds its own strings and does not
        // point into the buffer.
        received.erase (received.begin(), received.begin() + (std::ptrdiff_t) *length);

        if (!reply || (reply->type != DBusWire::methodReturnType && reply->type != DBusWire::errorType))
            continue;

        // The reply to Hello carries serial 1, matches neither request and is passed over.
        for (const auto serial : {isEnabledSerial, screenReaderSerial})
        {
            if (reply->replySerial != serial)
                continue;

            auto& value = serial == isEnabledSerial ? isEnabled : screenReaderEnabled;
            // An error, or a body that is not a boolean in a variant, leaves the value empty. One
            // error and one "false" therefore end as disabled, two errors as absent.
            value = reply->type == DBusWire::methodReturnType ? reply->variantBoolean : std::nullopt;
            // Serials 2 and 3 map to slots 0 and 1, so the two serials must stay consecutive.
            answered[serial - isEnabledSerial] = true;
        }
    }

    // Screen readers set the second; desktops' accessibility switch the first.
    if (isEnabled.value_or (false) || screenReaderEnabled.value_or (false))
        return Answer::enabled;

    // Nobody answered for the accessibility bus: there is none.
    return isEnabled || screenReaderEnabled ? Answer::disabled : Answer::absent;
}

} // namespace veltrane

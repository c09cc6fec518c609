// Why libdbus-1 here when the start-up check speaks D-Bus itself: a lasting
// subscription means reading whatever the bus sends for as long as the program
// runs, and libdbus validates every message it receives; the library is opened
// only where accessibility was off at the start, so no other start pays for it.

#include "LinuxAccessibilityWatch.h"

#include "LinuxAccessibilityBus.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include <dlfcn.h>
#include <poll.h>

namespace veltrane
{

namespace
{
#define VELTRANE_WATCH_FUNCTIONS(X)                                                                          \
    X (dbus_connection_open_private)                                                                         \
    X (dbus_connection_set_exit_on_disconnect)                                                               \
    X (dbus_connection_get_unix_fd)                                                                          \
    X (dbus_connection_get_is_connected)                                                                     \
    X (dbus_connection_read_write)                                                                           \
    X (dbus_connection_pop_message)                                                                          \
    X (dbus_connection_close)                                                                                \
    X (dbus_connection_unref)                                                                                \
    X (dbus_bus_register)                                                                                    \
    X (dbus_bus_add_match)                                                                                   \
    X (dbus_message_is_signal)                                                                               \
    X (dbus_message_has_path)                                                                                \
    X (dbus_message_iter_init)                                                                               \
    X (dbus_message_iter_get_arg_type)                                                                       \
    X (dbus_message_iter_get_basic)                                                                          \
    X (dbus_message_unref)                                                                                   \
    X (dbus_error_init)                                                                                      \
    X (dbus_error_free)

struct WatchFunctions
{
#define VELTRANE_DECLARE_WATCH_FUNCTION(name) decltype (&::name) name = nullptr;
    VELTRANE_WATCH_FUNCTIONS (VELTRANE_DECLARE_WATCH_FUNCTION)
#undef VELTRANE_DECLARE_WATCH_FUNCTION
};

/** libdbus-1's functions, or nullptr when it or one of them is missing. */
const WatchFunctions* watchFunctions()
{
    static const WatchFunctions* const loaded = []() -> const WatchFunctions*
    {
        static WatchFunctions f;
        // Opened for good: its code stays in use until the process ends.
        auto* library = dlopen ("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return nullptr;

        bool complete = true;
#define VELTRANE_LOOK_UP_WATCH_FUNCTION(name)                                                                \
    complete =                                                                                               \
        (f.name = reinterpret_cast<decltype (&::name)> (dlsym (library, #name))) != nullptr && complete;
        VELTRANE_WATCH_FUNCTIONS (VELTRANE_LOOK_UP_WATCH_FUNCTION)
#undef VELTRANE_LOOK_UP_WATCH_FUNCTION
        return complete ? &f : nullptr;
    }();

    return loaded;
}

constexpr const char* statusRule = "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                                   "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                                   "arg0='org.a11y.Status'";

/** Whether a message has the form of the launcher's signal. Only a reason to ask. */
bool isStatusChange (const WatchFunctions& f, DBusMessage* message)
{
    if (!f.dbus_message_is_signal (message, "org.freedesktop.DBus.Properties", "PropertiesChanged") ||
        !f.dbus_message_has_path (message, "/org/a11y/bus"))
        return false;

    DBusMessageIter iter;

    if (!f.dbus_message_iter_init (message, &iter) ||
        f.dbus_message_iter_get_arg_type (&iter) != DBUS_TYPE_STRING)
        return false;

    const char* interfaceName = nullptr;
    f.dbus_message_iter_get_basic (&iter, &interfaceName);
    return interfaceName != nullptr && std::strcmp (interfaceName, "org.a11y.Status") == 0;
}

} // namespace

//==============================================================================
LinuxAccessibilityWatch::LinuxAccessibilityWatch (std::function<void()> enabled)
    : onEnabled (std::move (enabled))
{
    // Opening libdbus and the connection takes longer than the start-up check
    // itself: done from the event loop, once the window is up.
    startTimer (1);
}

void LinuxAccessibilityWatch::connect()
{
    if (std::exchange (connectionTried, true))
        return;

    const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS");
    const auto* f = watchFunctions();

    if (f == nullptr || address == nullptr || *address == 0)
        return;

    DBusError error;
    f->dbus_error_init (&error);
    auto* bus = f->dbus_connection_open_private (address, &error);

    if (bus == nullptr)
    {
        f->dbus_error_free (&error);
        return;
    }

    // A bus that goes away ends the watch, not the program.
    f->dbus_connection_set_exit_on_disconnect (bus, FALSE);
    int socket = -1;

    if (!f->dbus_bus_register (bus, &error) || !f->dbus_connection_get_unix_fd (bus, &socket))
    {
        f->dbus_error_free (&error);
        f->dbus_connection_close (bus);
        f->dbus_connection_unref (bus);
        return;
    }

    // Without an error to fill the rule is sent without waiting for the reply.
    f->dbus_bus_add_match (bus, statusRule, nullptr);
    connection = bus;
    fd = socket;

    // The event loop calls every callback that was due when it last looked, one
    // removed meanwhile too: when the switch turns on, the watch is deleted from
    // a timer in the round where the bus's next signal makes the socket ready.
    // So the callback reaches the watch only through a cell emptied as it stops.
    reader = std::make_shared<LinuxAccessibilityWatch*> (this);

    // A hang-up comes as POLLHUP whatever is asked; it is read as the end.
    juce::LinuxEventLoop::registerFdCallback (
        fd,
        [cell = reader] (int)
        {
            if (auto* watch = *cell)
                watch->readBus();
        },
        POLLIN);
}

LinuxAccessibilityWatch::~LinuxAccessibilityWatch()
{
    stopTimer();
    stopWatching();
}

void LinuxAccessibilityWatch::readBus()
{
    const auto& f = *watchFunctions();
    auto* bus = static_cast<DBusConnection*> (connection);

    // One read of what is there (libdbus reads a bounded chunk); each message it
    // completes costs a comparison.
    f.dbus_connection_read_write (bus, 0);
    bool changed = false;

    while (auto* message = f.dbus_connection_pop_message (bus))
    {
        changed = isStatusChange (f, message) || changed;
        f.dbus_message_unref (message);
    }

    if (!f.dbus_connection_get_is_connected (bus))
    {
        stopTimer();
        stopWatching();
        return;
    }

    if (changed && !isTimerRunning())
    {
        const auto sinceLast = (int) (juce::Time::getMillisecondCounter() - lastCheckMs);
        startTimer (juce::jlimit (1, nextCheckAfterMs, nextCheckAfterMs - sinceLast));
    }
}

void LinuxAccessibilityWatch::stopWatching()
{
    if (connection == nullptr)
        return;

    *reader = nullptr;
    juce::LinuxEventLoop::unregisterFdCallback (fd);
    const auto& f = *watchFunctions();
    auto* bus = static_cast<DBusConnection*> (connection);
    f.dbus_connection_close (bus);
    f.dbus_connection_unref (bus);
    connection = nullptr;
    fd = -1;
}

void LinuxAccessibilityWatch::timerCallback()
{
    stopTimer();

    // The switch may have turned between the start-up check and the rule: asked once now.
    if (!connectionTried)
        connect();

    if (connection == nullptr)
        return;

    const auto asked = juce::Time::getMillisecondCounter();
    const auto answer = LinuxAccessibilityBus::query();
    lastCheckMs = juce::Time::getMillisecondCounter();

    // A bus slow to answer (or a name owner that never does) gets asked less
    // often: the questions take at most a tenth of the message thread's time.
    nextCheckAfterMs = juce::jmax (recheckIntervalMs, 10 * (int) (lastCheckMs - asked));

    if (answer != LinuxAccessibilityBus::Answer::enabled)
        return;

    // Once: the watch's work is done. The callback may delete this.
    stopWatching();
    const auto enabled = std::move (onEnabled);
    onEnabled = nullptr;

    if (enabled)
        enabled();
}

} // namespace veltrane

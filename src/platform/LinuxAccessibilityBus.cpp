/*
 * Finds out whether accessibility support is wanted, from the environment first and from the
 * session bus only if that leaves it open. query reads the variables, fromEnvironment weighs them,
 * and askSessionBus sends one blocking question whose reply statusSaysEnabled reads. Failures to
 * reach the bus or get a reply end as absent, while a reply without a true switch ends as
 * disabled.
 */
#include "LinuxAccessibilityBus.h"

#include "LinuxAtspiLibraries.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace veltrane
{

namespace
{
// Dereferences without a check, so it may be used only once the library is known to be loaded;
// fromEnvironment tests that before it calls askSessionBus.
const LinuxAtspiLibraries::DBus& dbusLibrary()
{
    return *LinuxAtspiLibraries::dbus();
}

// A private connection must be closed before its last reference is dropped, so the order of the
// two calls matters.
struct ConnectionCloser
{
    void operator() (DBusConnection* connection) const
    {
        dbusLibrary().dbus_connection_closeFn (connection);
        dbusLibrary().dbus_connection_unrefFn (connection);
    }
};

struct MessageUnref
{
    void operator() (DBusMessage* message) const { dbusLibrary().dbus_message_unrefFn (message); }
};

// Reads the booleans of org.a11y.Status out of a GetAll reply (a{sv}).
bool statusSaysEnabled (DBusMessage* reply)
{
    DBusMessageIter args;

    if (!dbusLibrary().dbus_message_iter_initFn (reply, &args) ||
        dbusLibrary().dbus_message_iter_get_arg_typeFn (&args) != DBUS_TYPE_ARRAY)
        return false;

    DBusMessageIter entries;
    dbusLibrary().dbus_message_iter_recurseFn (&args, &entries);

    // The end of the array reads as another type, which ends the loop. The step forward is in the
    // loop header, so an entry skipped with continue still advances.
    for (; dbusLibrary().dbus_message_iter_get_arg_typeFn (&entries) == DBUS_TYPE_DICT_ENTRY;
         dbusLibrary().dbus_message_iter_nextFn (&entries))
    {
        DBusMessageIter entry, variant;
        dbusLibrary().dbus_message_iter_recurseFn (&entries, &entry);

        if (dbusLibrary().dbus_message_iter_get_arg_typeFn (&entry) != DBUS_TYPE_STRING)
            continue;

        // Will point into the message's own memory: valid while the reply lives, and not to be
        // freed.
        const char* name = nullptr;
        dbusLibrary().dbus_message_iter_get_basicFn (&entry, &name);
        dbusLibrary().dbus_message_iter_nextFn (&entry);

        if (dbusLibrary().dbus_message_iter_get_arg_typeFn (&entry) != DBUS_TYPE_VARIANT)
            continue;

        dbusLibrary().dbus_message_iter_recurseFn (&entry, &variant);

        if (dbusLibrary().dbus_message_iter_get_arg_typeFn (&variant) != DBUS_TYPE_BOOLEAN)
            continue;

        // The library writes a full dbus_bool_t here, which is wider than a C++ bool.
        dbus_bool_t value = FALSE;
        dbusLibrary().dbus_message_iter_get_basicFn (&variant, &value);

        // Screen readers set the second; desktops' accessibility switch the first.
        if (value && (std::strcmp (name, "IsEnabled") == 0 || std::strcmp (name, "ScreenReaderEnabled") == 0))
            return true;
    }

    return false;
}
} // namespace

LinuxAccessibilityBus::Answer LinuxAccessibilityBus::query()
{
    return fromEnvironment (std::getenv ("NO_AT_BRIDGE"), std::getenv ("AT_SPI_BUS_ADDRESS"),
                            std::getenv ("DBUS_SESSION_BUS_ADDRESS"));
}

// The order sets the precedence: with noBridge "1" the answer is disabled even if both addresses
// are given, while "0" or an empty value switches nothing off. An explicit bus address counts as
// enabled without being tried.
LinuxAccessibilityBus::Answer LinuxAccessibilityBus::fromEnvironment (const char* noBridge,
                                                                      const char* explicitBusAddress,
                                                                      const char* sessionBusAddress)
{
    // The switch every toolkit's bridge honours.
    if (noBridge != nullptr && std::strcmp (noBridge, "1") == 0)
        return Answer::disabled;

    if (explicitBusAddress != nullptr && *explicitBusAddress != 0)
        return Answer::enabled;

    // Without an address the client library would try to start a bus of its own.
    if (sessionBusAddress == nullptr || *sessionBusAddress == 0)
        return Answer::absent;

    // Opened only now: no session bus, no D-Bus library.
    if (LinuxAtspiLibraries::dbus() == nullptr)
        return Answer::absent;

    return askSessionBus (sessionBusAddress);
}

LinuxAccessibilityBus::Answer LinuxAccessibilityBus::askSessionBus (const char* sessionBusAddress)
{
    DBusError error;
    dbusLibrary().dbus_error_initFn (&error);

    // A private connection: the shared one would stay open for the whole run.
    std::unique_ptr<DBusConnection, ConnectionCloser> connection (
        dbusLibrary().dbus_connection_open_privateFn (sessionBusAddress, &error));

    // Registration is tried only on an open connection, and either failure reports through the
    // same error, so one free serves both. A connection that opened but failed to register is
    // closed by its owner on return.
    if (connection == nullptr || !dbusLibrary().dbus_bus_registerFn (connection.get(), &error))
    {
        dbusLibrary().dbus_error_freeFn (&error);
        return Answer::absent;
    }

    // With this setting on, the library would end the whole process if the session bus went away.
    dbusLibrary().dbus_connection_set_exit_on_disconnectFn (connection.get(), FALSE);

    std::unique_ptr<DBusMessage, MessageUnref> call (dbusLibrary().dbus_message_new_method_callFn (
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll"));

    if (call == nullptr)
        return Answer::absent;

    // The call below takes the address of the string pointer, so the name needs a variable.
    const char* interfaceName = "org.a11y.Status";
    dbusLibrary().dbus_message_append_argsFn (call.get(), DBUS_TYPE_STRING, &interfaceName,
                                              DBUS_TYPE_INVALID);

    // Asking must not launch the accessibility bus where the desktop did not.
    dbusLibrary().dbus_message_set_auto_startFn (call.get(), FALSE);

    // Waits at most replyTimeoutMs. Null stands for a timeout and also for an error reply, such as
    // the one for a service that is not running.
    std::unique_ptr<DBusMessage, MessageUnref> reply (
        dbusLibrary().dbus_connection_send_with_reply_and_blockFn (connection.get(), call.get(),
                                                                   replyTimeoutMs, &error));

    if (reply == nullptr)
    {
        dbusLibrary().dbus_error_freeFn (&error);
        return Answer::absent;
    }

    return statusSaysEnabled (reply.get()) ? Answer::enabled : Answer::disabled;
}

} // namespace veltrane

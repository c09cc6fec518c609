#include "LinuxAccessibilityBus.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace veltrane
{

namespace
{
struct ConnectionCloser
{
    void operator() (DBusConnection* connection) const
    {
        dbus_connection_close (connection);
        dbus_connection_unref (connection);
    }
};

struct MessageUnref
{
    void operator() (DBusMessage* message) const { dbus_message_unref (message); }
};

// Reads the booleans of org.a11y.Status out of a GetAll reply (a{sv}).
bool statusSaysEnabled (DBusMessage* reply)
{
    DBusMessageIter args;

    if (!dbus_message_iter_init (reply, &args) || dbus_message_iter_get_arg_type (&args) != DBUS_TYPE_ARRAY)
        return false;

    DBusMessageIter entries;
    dbus_message_iter_recurse (&args, &entries);

    for (; dbus_message_iter_get_arg_type (&entries) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next (&entries))
    {
        DBusMessageIter entry, variant;
        dbus_message_iter_recurse (&entries, &entry);

        if (dbus_message_iter_get_arg_type (&entry) != DBUS_TYPE_STRING)
            continue;

        const char* name = nullptr;
        dbus_message_iter_get_basic (&entry, &name);
        dbus_message_iter_next (&entry);

        if (dbus_message_iter_get_arg_type (&entry) != DBUS_TYPE_VARIANT)
            continue;

        dbus_message_iter_recurse (&entry, &variant);

        if (dbus_message_iter_get_arg_type (&variant) != DBUS_TYPE_BOOLEAN)
            continue;

        dbus_bool_t value = FALSE;
        dbus_message_iter_get_basic (&variant, &value);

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

    return askSessionBus (sessionBusAddress);
}

LinuxAccessibilityBus::Answer LinuxAccessibilityBus::askSessionBus (const char* sessionBusAddress)
{
    DBusError error;
    dbus_error_init (&error);

    // A private connection: the shared one would stay open for the whole run.
    std::unique_ptr<DBusConnection, ConnectionCloser> connection (
        dbus_connection_open_private (sessionBusAddress, &error));

    if (connection == nullptr || !dbus_bus_register (connection.get(), &error))
    {
        dbus_error_free (&error);
        return Answer::absent;
    }

    dbus_connection_set_exit_on_disconnect (connection.get(), FALSE);

    std::unique_ptr<DBusMessage, MessageUnref> call (dbus_message_new_method_call (
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll"));

    if (call == nullptr)
        return Answer::absent;

    const char* interfaceName = "org.a11y.Status";
    dbus_message_append_args (call.get(), DBUS_TYPE_STRING, &interfaceName, DBUS_TYPE_INVALID);

    // Asking must not launch the accessibility bus where the desktop did not.
    dbus_message_set_auto_start (call.get(), FALSE);

    std::unique_ptr<DBusMessage, MessageUnref> reply (
        dbus_connection_send_with_reply_and_block (connection.get(), call.get(), replyTimeoutMs, &error));

    if (reply == nullptr)
    {
        dbus_error_free (&error);
        return Answer::absent;
    }

    return statusSaysEnabled (reply.get()) ? Answer::enabled : Answer::disabled;
}

} // namespace veltrane

"""Another connection on the session bus that sends org.a11y.Status change
signals the launcher never sent: claimed broadcasts, the same sent straight to
every connection of one process, malformed ones, and a flood.

    status_forger.py PID COUNT

Prints the number of connections of PID it sent to."""

import sys

from gi.repository import Gio, GLib

PROPERTIES = "org.freedesktop.DBus.Properties"


def connections_of(bus, pid):
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                          None, GLib.VariantType("(as)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    found = []
    for name in names:
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)),
                                  GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        except GLib.Error:
            continue
        if owner == pid:
            found.append(name)
    return found


def main():
    pid, count = int(sys.argv[1]), int(sys.argv[2])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    enabled = GLib.Variant("(sa{sv}as)", ("org.a11y.Status", {"IsEnabled": GLib.Variant("b", True),
                                                              "ScreenReaderEnabled": GLib.Variant("b", True)}, []))
    signals = [
        ("/org/a11y/bus", PROPERTIES, "PropertiesChanged", enabled),
        # The wrong shape, path or interface: none of them is the launcher's.
        ("/org/a11y/bus", PROPERTIES, "PropertiesChanged", GLib.Variant("(i)", (1,))),
        ("/org/a11y/bus", PROPERTIES, "PropertiesChanged", None),
        ("/org/a11y/bus", PROPERTIES, "PropertiesChanged", GLib.Variant("(s)", ("org.a11y.Status",))),
        ("/org/a11y/bus", PROPERTIES, "PropertiesChanged", GLib.Variant("(sa{sv}as)", ("x" * 100000, {}, []))),
        ("/", PROPERTIES, "PropertiesChanged", enabled),
        ("/org/a11y/bus", "org.a11y.Status", "PropertiesChanged", enabled),
    ]
    targets = connections_of(bus, pid)
    for _ in range(count):
        for path, interface, member, body in signals:
            for destination in [None, *targets]:
                bus.emit_signal(destination, path, interface, member, body)
    bus.flush_sync(None)
    print(len(targets))


if __name__ == "__main__":
    main()

"""A screen reader's view of Veltrane: a pyatspi client on the accessibility bus.

Run with a Python that has pyatspi (Debian's python3-pyatspi):
    atspi_client.py tree                 the application's tree as JSON
    atspi_client.py act INDEX [ACTION]   performs an action of the panel's child INDEX
    atspi_client.py at X Y               the name of the panel's child at a point of the screen
    atspi_client.py events SECONDS       prints "ready", then the events it hears, as JSON lines
    atspi_client.py apps SECONDS         the names of the applications on the bus after SECONDS
    atspi_client.py bad                  sends malformed and out-of-range requests, prints the answers
Every command first waits until the application is on the bus.
"""

import json
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

APP_NAME = "Veltrane"


def find_application(timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == APP_NAME and app.childCount > 0:
                frame = app[0]
                if frame is not None and frame.childCount > 0 and frame[0].childCount > 0:
                    return app
        time.sleep(0.1)
    raise SystemExit(f"no application named {APP_NAME} on the bus")


def state_names(accessible):
    return sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())


def describe(accessible, depth):
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "states": state_names(accessible),
        "interfaces": sorted(accessible.get_interfaces()),
        "childCount": accessible.childCount,
    }
    if "Component" in node["interfaces"]:
        node["extents"] = list(accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
    if "Action" in node["interfaces"]:
        action = accessible.queryAction()
        node["actions"] = [action.getName(i) for i in range(action.nActions)]
    if "Text" in node["interfaces"]:
        text = accessible.queryText()
        node["text"] = text.getText(0, -1)
        node["characterCount"] = text.characterCount
        if text.characterCount > 0:
            node["textExtents"] = list(text.getRangeExtents(0, text.characterCount, pyatspi.DESKTOP_COORDS))
    if "Hyperlink" in node["interfaces"]:
        node["uri"] = accessible.queryHyperlink().getURI(0)
    if depth > 0:
        node["children"] = [describe(accessible[i], depth - 1) for i in range(accessible.childCount)]
    return node


def panel_of(app):
    return app[0][0]


def command_tree():
    app = find_application()
    tree = describe(app, 3)
    tree["toolkit"] = app.get_toolkit_name()
    print(json.dumps(tree))


def command_act(index, action_name="click"):
    panel = panel_of(find_application())
    action = panel[index].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print(json.dumps({"done": bool(action.doAction(names.index(action_name)))}))


def command_at(x, y):
    panel = panel_of(find_application())
    child = panel.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
    print(json.dumps(child.name if child is not None else None))


EVENT_TYPES = ["object:state-changed:focused", "object:text-changed", "object:property-change:accessible-name",
               "focus:"]


def command_events(seconds):
    find_application()
    heard = []

    def on_event(event):
        source = event.source
        try:
            name, role = source.name, source.getRoleName()
        except Exception:  # the source may be gone already
            name, role = None, None
        heard.append({"type": event.type, "detail1": event.detail1, "any": str(event.any_data),
                      "name": name, "role": role})

    for event_type in EVENT_TYPES:
        pyatspi.Registry.registerEventListener(on_event, event_type)
    # The listeners reach the application through the registry; give that a moment.
    GLib.timeout_add(300, lambda: print("ready", flush=True) and False)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    for event in heard:
        print(json.dumps(event))


def command_bad():
    """Requests no well-behaved client sends, straight on the bus; each answer as text."""
    app = find_application()
    panel = panel_of(app)
    bus_name = app.app.bus_name
    panel_path = panel.path
    connection = Gio.DBusConnection.new_for_address_sync(
        _a11y_address(), Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(path, interface, method, args, reply_type=None):
        try:
            result = connection.call_sync(bus_name, path, interface, method, args,
                                          GLib.VariantType(reply_type) if reply_type else None,
                                          Gio.DBusCallFlags.NONE, 5000, None)
            return "reply " + str(result)
        except GLib.Error as error:
            return "error " + Gio.dbus_error_get_remote_error(error) if Gio.dbus_error_is_remote_error(error) \
                else "error " + error.message

    accessible = "org.a11y.atspi.Accessible"
    answers = {
        "child -1": call(panel_path, accessible, "GetChildAtIndex", GLib.Variant("(i)", (-1,))),
        "child 68": call(panel_path, accessible, "GetChildAtIndex", GLib.Variant("(i)", (68,))),
        "child 2^31-1": call(panel_path, accessible, "GetChildAtIndex", GLib.Variant("(i)", (2 ** 31 - 1,))),
        "child with a string": call(panel_path, accessible, "GetChildAtIndex", GLib.Variant("(s)", ("x",))),
        "child without arguments": call(panel_path, accessible, "GetChildAtIndex", None),
        "unknown method": call(panel_path, accessible, "NoSuchMethod", None),
        "unknown interface": call(panel_path, "org.a11y.atspi.NoSuchInterface", "GetChildAtIndex",
                                  GLib.Variant("(i)", (0,))),
        "unknown object": call("/org/a11y/atspi/accessible/999999", accessible, "GetChildAtIndex",
                               GLib.Variant("(i)", (0,))),
        "unknown object's name": call("/org/a11y/atspi/accessible/999999", "org.freedesktop.DBus.Properties", "Get",
                                      GLib.Variant("(ss)", (accessible, "Name"))),
        "action 99": call(panel[0].path, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (99,))),
        "action -1": call(panel[0].path, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (-1,))),
        "action name 5": call(panel[0].path, "org.a11y.atspi.Action", "GetName", GLib.Variant("(i)", (5,))),
        "action on the panel": call(panel_path, "org.a11y.atspi.Action", "DoAction", GLib.Variant("(i)", (0,))),
        "text past its end": call(panel[31].path, "org.a11y.atspi.Text", "GetText",
                                  GLib.Variant("(ii)", (50, 99))),
        "text backwards": call(panel[31].path, "org.a11y.atspi.Text", "GetText",
                               GLib.Variant("(ii)", (4, -7))),
        "string at a far offset": call(panel[31].path, "org.a11y.atspi.Text", "GetStringAtOffset",
                                       GLib.Variant("(iu)", (1000, 1))),
        "point far away": call(panel_path, "org.a11y.atspi.Component", "GetAccessibleAtPoint",
                               GLib.Variant("(iiu)", (-50000, 90000, 0))),
        "extents in an unknown frame": call(panel_path, "org.a11y.atspi.Component", "GetExtents",
                                            GLib.Variant("(u)", (77,))),
    }
    # Still answering, and still the same tree.
    answers["after"] = panel_of(find_application()).childCount
    print(json.dumps(answers))


def _a11y_address():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def command_apps(wait):
    """The names of the applications on the bus, after waiting as long as a slow start could take."""
    time.sleep(wait)
    print(json.dumps([app.name for app in pyatspi.Registry.getDesktop(0) if app is not None]))


def main(argv):
    command = argv[1] if len(argv) > 1 else "tree"
    if command == "tree":
        command_tree()
    elif command == "act":
        command_act(int(argv[2]), *argv[3:4])
    elif command == "at":
        command_at(int(argv[2]), int(argv[3]))
    elif command == "events":
        command_events(float(argv[2]))
    elif command == "apps":
        command_apps(float(argv[2]))
    elif command == "bad":
        command_bad()
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)

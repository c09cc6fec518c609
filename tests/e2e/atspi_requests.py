"""Requests a hostile client sends an application over the accessibility bus:
every method of every interface that atk-bridge exposes, each integer argument
at its extremes, wrong arguments, unknown interfaces and object paths. Sent
straight on the bus with Gio, each answer classified and timed.

The table is the same for any application: the objects it is sent to are
found in the application's own tree (its root, first frame, first container,
first push button and first label), and the methods of an interface an object
lacks are sent to it too, with their plain arguments only."""

import collections
import itertools
import json
import sys
import time

from gi.repository import Gio, GLib

ROOT = "/org/a11y/atspi/accessible/root"
REGISTRY = "org.a11y.atspi.Registry"
ATSPI = "org.a11y.atspi."

INT32 = (-2 ** 31, -1, 0, 1, 5, 2 ** 31 - 1)
UINT32 = (0, 1, 2, 3, 4, 5, 6, 7, 2 ** 31, 2 ** 32 - 1)
EXTREMES = {"i": INT32, "u": UINT32, "b": (False, True), "s": ("", "x" * 300, "a:b\\:c")}
PLAIN = {"i": 0, "u": 0, "b": False, "s": ""}

# A match rule: states, state match, attributes, attribute match, roles, role
# match, interfaces, interface match, invert.
RULE = "(aiia{ss}iaiiasib)"
PLAIN_RULE = ([], 0, {}, 0, [], 0, [], 0, False)


def rules():
    """The plain rule, then each of its integers at the extremes, and odd arrays."""
    yield PLAIN_RULE
    for position in (1, 3, 5, 7):
        for value in INT32:
            rule = list(PLAIN_RULE)
            rule[position] = value
            yield tuple(rule)
    yield ([-1] * 4, 1, {"a": "b:c", "": ""}, 1, [-1, 2 ** 31 - 1] * 8, 1, ["x"] * 20, 1, True)
    yield ([2 ** 31 - 1], 2, {}, 2, [-2 ** 31], 2, ["org.a11y.atspi.Text"], 2, False)


# interface -> [(method, signature of its arguments[, {position: plain value}])], as atk-bridge dispatches them.
METHODS = {
    "Accessible": [("GetChildAtIndex", "i"), ("GetChildren", ""), ("GetIndexInParent", ""),
                   ("GetRelationSet", ""), ("GetRole", ""), ("GetRoleName", ""), ("GetLocalizedRoleName", ""),
                   ("GetState", ""), ("GetAttributes", ""), ("GetApplication", ""), ("GetInterfaces", "")],
    "Action": [("GetDescription", "i"), ("GetName", "i"), ("GetLocalizedName", "i"), ("GetKeyBinding", "i"),
               ("GetActions", ""), ("DoAction", "i")],
    "Application": [("GetLocale", "u"), ("registerToolkitEventListener", ""),
                    ("registerObjectEventListener", ""), ("GetApplicationBusAddress", "")],
    # The plain sort order is the canonical one (1), which the others vary from.
    "Collection": [("GetMatches", RULE + "uib", {1: 1}), ("GetMatchesTo", "o" + RULE + "uubib", {2: 1}),
                   ("GetMatchesFrom", "o" + RULE + "uuib", {2: 1}), ("GetTree", RULE + "as"),
                   ("GetActiveDescendant", "")],
    "Component": [("Contains", "iiu"), ("GetAccessibleAtPoint", "iiu"), ("GetExtents", "u"),
                  ("GetPosition", "u"), ("GetSize", ""), ("GetLayer", ""), ("GetMDIZOrder", ""),
                  ("GrabFocus", ""), ("GetAlpha", ""), ("SetExtents", "iiiiu"), ("SetPosition", "iiu"),
                  ("SetSize", "ii"), ("ScrollTo", "u"), ("ScrollToPoint", "uii")],
    "Socket": [("Embedded", "s"), ("Embed", "(so)"), ("Unembed", "(so)")],
    "Text": [("GetText", "ii"), ("SetCaretOffset", "i"), ("GetTextBeforeOffset", "iu"),
             ("GetTextAtOffset", "iu"), ("GetTextAfterOffset", "iu"), ("GetStringAtOffset", "iu"),
             ("GetCharacterAtOffset", "i"), ("GetAttributeValue", "is"), ("GetAttributes", "i"),
             ("GetDefaultAttributes", ""), ("GetCharacterExtents", "iu"), ("GetOffsetAtPoint", "iiu"),
             ("GetNSelections", ""), ("GetSelection", "i"), ("AddSelection", "ii"), ("RemoveSelection", "i"),
             ("SetSelection", "iii"), ("GetRangeExtents", "iiu"), ("GetBoundedRanges", "iiiiuuu"),
             ("GetAttributeRun", "ib"), ("GetDefaultAttributeSet", ""), ("ScrollSubstringTo", "iiu"),
             ("ScrollSubstringToPoint", "iiuii")],
    # Interfaces no object here has, with a method each.
    "Document": [("GetLocale", ""), ("GetAttributeValue", "s"), ("GetAttributes", "")],
    "EditableText": [("SetTextContents", "s"), ("InsertText", "isi"), ("CopyText", "ii"), ("CutText", "ii"),
                     ("DeleteText", "ii"), ("PasteText", "i")],
    "Hyperlink": [("GetObject", "i"), ("GetURI", "i"), ("IsValid", "")],
    "Hypertext": [("GetNLinks", ""), ("GetLink", "i"), ("GetLinkIndex", "i")],
    "Image": [("GetImageExtents", "u"), ("GetImagePosition", "u"), ("GetImageSize", "")],
    "Selection": [("GetSelectedChild", "i"), ("SelectChild", "i"), ("DeselectSelectedChild", "i"),
                  ("IsChildSelected", "i"), ("SelectAll", ""), ("ClearSelection", ""), ("DeselectChild", "i")],
    "Table": [("GetAccessibleAt", "ii"), ("GetIndexAt", "ii"), ("GetRowAtIndex", "i"), ("GetColumnAtIndex", "i"),
              ("GetRowDescription", "i"), ("GetRowExtentAtIndex", "ii"), ("GetSelectedRows", ""),
              ("IsRowSelected", "i"), ("AddRowSelection", "i"), ("GetRowColumnExtentsAtIndex", "i")],
    "TableCell": [("GetRowSpan", ""), ("GetPosition", ""), ("GetRowColumnSpan", "")],
    "Value": [("GetMinimumValue", "")],
}

# interface -> its properties.
PROPERTIES = {
    "Accessible": ["Name", "Description", "Parent", "ChildCount", "Locale", "AccessibleId"],
    "Action": ["NActions"],
    "Application": ["ToolkitName", "Version", "AtspiVersion", "Id"],
    "Component": ["ScreenExtents"],
    "Text": ["CharacterCount", "CaretOffset"],
    "Value": ["MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue", "Text"],
    "Hyperlink": ["NAnchors", "StartIndex", "EndIndex"],
    "Table": ["NRows", "NColumns", "Caption", "Summary", "NSelectedRows", "NSelectedColumns"],
    "Document": ["CurrentPageNumber", "PageCount"],
}

UNKNOWN_PATHS = ("/org/a11y/atspi/accessible/999999", "/org/a11y/atspi/accessible/2147483648",
                 "/org/a11y/atspi/accessible/x", "/org/a11y/atspi/accessible", "/org/a11y/atspi/null",
                 "/org/a11y/atspi/cache", "/")

Case = collections.namedtuple("Case", "group target path interface method signature args")


def argument_sets(signature, paths, plain_values=None):
    """Each argument at its extremes with the others plain; every combination
    when there are few."""
    codes = split_signature(signature)
    choices = []
    for code in codes:
        if code in EXTREMES:
            choices.append(EXTREMES[code])
        elif code == "o":
            choices.append(paths)
        elif code == RULE:
            choices.append(tuple(rules()))
        elif code == "as":
            choices.append(([], ["Name", "Role", "x"] * 5))
        elif code == "(so)":
            choices.append(((":1.0", "/"), ("", "/org/a11y/atspi/accessible/root")))
        else:
            raise ValueError(code)
    plain = tuple((plain_values or {}).get(i, c[0] if codes[i] not in PLAIN else PLAIN[codes[i]])
                  for i, c in enumerate(choices))
    seen = set()
    sets = []

    def add(values):
        key = repr(values)
        if key not in seen:
            seen.add(key)
            sets.append(values)

    count = 1
    for c in choices:
        count *= len(c)
    if count <= 120:
        for values in itertools.product(*choices):
            add(values)
    else:
        add(plain)
        for i, c in enumerate(choices):
            for value in c:
                add(plain[:i] + (value,) + plain[i + 1:])
        numeric = [i for i, code in enumerate(codes) if code in ("i", "u")]
        for pick in (min, max):
            add(tuple(pick(c) if i in numeric else plain[i] for i, c in enumerate(choices)))
    return codes, plain, sets


def split_signature(signature):
    """Complete types: "o(ai)u" -> ["o", "(ai)", "u"]."""
    types, i = [], 0
    while i < len(signature):
        j = i
        depth = 0
        while True:
            ch = signature[j]
            if ch in "({":
                depth += 1
            elif ch in ")}":
                depth -= 1
            j += 1
            if depth == 0 and ch not in "a":
                break
        types.append(signature[i:j])
        i = j
    return types


def cases(targets, interfaces):
    """The table for the objects found: {name: path} and {name: [interfaces]}."""
    # The deepest object first: the plain current object of Collection calls lies in the others.
    paths = tuple(sorted(targets.values(), key=lambda path: path != targets.get("label"))) + UNKNOWN_PATHS[:2]
    table = []
    for interface, methods in METHODS.items():
        for method, signature, *plain_values in methods:
            codes, plain, sets = argument_sets(signature, paths, *plain_values)
            for name, path in targets.items():
                has = interface in interfaces[name]
                chosen = sets if has else [plain]
                for args in chosen:
                    table.append(Case(interface, name, path, ATSPI + interface, method, signature, args))
                # Wrong arguments: none where some are due, or a string in their place.
                if has and signature:
                    table.append(Case(interface, name, path, ATSPI + interface, method, "", ()))
                if has:
                    table.append(Case(interface, name, path, ATSPI + interface, method, "s", ("x",)))
    for name, path in targets.items():
        for interface in list(PROPERTIES) + ["NoSuchInterface"]:
            full = ATSPI + interface
            for prop in PROPERTIES.get(interface, ["Name"]) + ["NoSuchProperty"]:
                table.append(Case("Properties", name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                  (full, prop)))
            table.append(Case("Properties", name, path, "org.freedesktop.DBus.Properties", "GetAll", "s", (full,)))
        for value in ("i", "s"):
            table.append(Case("Properties", name, path, "org.freedesktop.DBus.Properties", "Set", "ssv",
                              (ATSPI + "Application", "Id", GLib.Variant(value, 7 if value == "i" else "x"))))
        table.append(Case("Properties", name, path, "org.freedesktop.DBus.Properties", "Set", "ssv",
                          (ATSPI + "Accessible", "Name", GLib.Variant("s", "renamed"))))
        table.append(Case("Introspectable", name, path, "org.freedesktop.DBus.Introspectable", "Introspect", "", ()))
        table.append(Case("Unknown", name, path, ATSPI + "NoSuchInterface", "GetRole", "", ()))
        table.append(Case("Unknown", name, path, ATSPI + "Accessible", "NoSuchMethod", "", ()))
    for path in UNKNOWN_PATHS:
        for interface, method, signature, args in (
                ("Accessible", "GetChildAtIndex", "i", (0,)), ("Accessible", "GetRole", "", ()),
                ("Component", "GetExtents", "u", (0,)), ("Text", "GetStringAtOffset", "iu", (-1, 6)),
                ("Collection", "GetMatches", RULE + "uib", (PLAIN_RULE, 0, 0, False)),
                ("Application", "GetLocale", "u", (0,)), ("Socket", "Embedded", "s", ("/",))):
            table.append(Case("Unknown paths", path, path, ATSPI + interface, method, signature, args))
        table.append(Case("Unknown paths", path, path, "org.freedesktop.DBus.Properties", "GetAll", "s",
                          (ATSPI + "Accessible",)))
        table.append(Case("Unknown paths", path, path, "org.freedesktop.DBus.Introspectable", "Introspect", "", ()))
    return table


#==============================================================================
def a11y_bus(session_address):
    session = Gio.DBusConnection.new_for_address_sync(
        session_address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    session.close_sync(None)
    return Gio.DBusConnection.new_for_address_sync(
        reply.unpack()[0], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)


class Client:
    """A connection to the accessibility bus and the calls it sends one application."""

    def __init__(self, session_address, timeout_ms):
        self.bus = a11y_bus(session_address)
        self.timeout_ms = timeout_ms

    def close(self):
        self.bus.close_sync(None)

    def raw(self, destination, path, interface, method, signature, args, timeout_ms=None):
        """("reply", value) or ("error", D-Bus error name) or ("timeout", text), and the seconds it took."""
        parameters = GLib.Variant("(" + signature + ")", tuple(args)) if signature else None
        start = time.monotonic()
        try:
            result = self.bus.call_sync(destination, path, interface, method, parameters, None,
                                        Gio.DBusCallFlags.NO_AUTO_START, timeout_ms or self.timeout_ms, None)
            outcome = ("reply", result.unpack())
        except GLib.Error as error:
            outcome = self.classify(error)
        return outcome, time.monotonic() - start

    def with_probe(self, destination, call, probe):
        """Sends a call and right behind it a probe, a call any application answers.
        The program handles its calls in order, so a probe answered first means the
        call will never be: ("unanswered", None). Otherwise as raw; the probe's kind."""
        outcomes = {}
        start = time.monotonic()

        def finished(connection, result, key):
            try:
                outcomes[key] = ("reply", connection.call_finish(result).unpack())
            except GLib.Error as error:
                outcomes[key] = self.classify(error)
            outcomes[key + " time"] = time.monotonic() - start

        for key, (path, interface, method, signature, args) in (("call", call), ("probe", probe)):
            parameters = GLib.Variant("(" + signature + ")", tuple(args)) if signature else None
            self.bus.call(destination, path, interface, method, parameters, None, Gio.DBusCallFlags.NO_AUTO_START,
                          self.timeout_ms, None, finished, key)
        context = GLib.MainContext.default()
        while "probe" not in outcomes or ("call" not in outcomes and outcomes["probe"][0] == "timeout"):
            context.iteration(True)
        if "call" not in outcomes:
            outcomes["call"], outcomes["call time"] = ("unanswered", None), outcomes["probe time"]
        return outcomes["call"], outcomes["call time"], outcomes["probe"][0]

    @staticmethod
    def classify(error):
        if Gio.dbus_error_is_remote_error(error):
            name = Gio.dbus_error_get_remote_error(error)
            # The bus's own word that the program went away before it answered.
            return ("no reply", name) if name == "org.freedesktop.DBus.Error.NoReply" else ("error", name)
        if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
            return ("timeout", error.message)
        return ("failure", error.message)

    def application_of(self, pid, timeout=30.0):
        """The bus name of the application that process pid registered, once it has."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            (kind, value), _ = self.raw(REGISTRY, ROOT, ATSPI + "Accessible", "GetChildren", "", ())
            if kind == "reply":
                for name, _path in value[0]:
                    (k, owner), _ = self.raw("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s", (name,))
                    if k == "reply" and owner[0] == pid:
                        (k, children), _ = self.raw(name, ROOT, ATSPI + "Accessible", "GetChildren", "", ())
                        if k == "reply" and children[0]:
                            return name
            time.sleep(0.1)
        raise AssertionError(f"process {pid} put no application on the accessibility bus")

    def targets(self, name):
        """{kind: path} of the objects the table is sent to, and {kind: [interfaces]}."""
        wanted = {"application": "application", "frame": "frame", "panel": "container",
                  "filler": "container", "push button": "button", "label": "label"}
        found = {"application": ROOT}
        queue = [ROOT]
        while queue and len(found) < 5:
            path = queue.pop(0)
            (kind, value), _ = self.raw(name, path, ATSPI + "Accessible", "GetChildren", "", ())
            if kind != "reply":
                continue
            for _bus, child in value[0]:
                (k, role), _ = self.raw(name, child, ATSPI + "Accessible", "GetRoleName", "", ())
                if k == "reply" and wanted.get(role[0]) and wanted[role[0]] not in found:
                    found[wanted[role[0]]] = child
                queue.append(child)
        interfaces = {}
        for kind, path in found.items():
            (k, value), _ = self.raw(name, path, ATSPI + "Accessible", "GetInterfaces", "", ())
            interfaces[kind] = [i.rsplit(".", 1)[1] for i in value[0]] if k == "reply" else []
        return found, interfaces


#==============================================================================
def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def run_group(session_address, pid, stderr_path, start, bound_ms):
    """Sends the cases from start to the end of its group to the application
    of process pid, one JSON line each; stops early once the program has ended
    or no longer answers. The last line names the case to go on with."""
    client = Client(session_address, bound_ms)
    name = client.application_of(pid)
    targets, interfaces = client.targets(name)
    table = cases(targets, interfaces)
    with open(stderr_path, "rb") as f:
        seen = len(f.read())
    index = start
    while index < len(table) and table[index].group == table[start].group:
        case = table[index]
        path = targets.get(case.target, case.path)
        # Then a call that any client asks: still there and still answering?
        (kind, _), seconds, probe = client.with_probe(
            name, (path, case.interface, case.method, case.signature, case.args),
            (targets["container"], ATSPI + "Component", "GetExtents", "u", (0,)))
        living = alive(pid) and probe == "reply"
        with open(stderr_path, "rb") as f:
            text = f.read()
        print(json.dumps({"index": index, "group": case.group, "target": case.target, "interface": case.interface,
                          "method": case.method, "args": repr(case.args)[:200], "kind": kind, "seconds": seconds,
                          "alive": living, "stderr": text[seen:].decode(errors="replace")}), flush=True)
        seen = len(text)
        index += 1
        if not living:
            break
    print(json.dumps({"next": index if index < len(table) else None}), flush=True)
    client.close()


def walk(session_address, pid):
    """A screen reader's reading of the whole tree, each time a line comes in:
    every object's role, name, states, extents and text. Prints the paths read,
    as JSON, one line per walk; "stale PATH..." instead asks those paths' roles
    and prints the answers' kinds."""
    client = Client(session_address, 10000)
    name = client.application_of(pid)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if words and words[0] == "stale":
            kinds = [client.raw(name, path, ATSPI + "Accessible", "GetRoleName", "", ())[0][0] for path in words[1:]]
            print(json.dumps(kinds), flush=True)
            continue
        paths, queue = [], [ROOT]
        while queue:
            path = queue.pop(0)
            paths.append(path)
            for interface, method, signature, args in (
                    ("Accessible", "GetRoleName", "", ()), ("Accessible", "GetState", "", ()),
                    ("Component", "GetExtents", "u", (0,)), ("Text", "GetText", "ii", (0, -1))):
                client.raw(name, path, ATSPI + interface, method, signature, args)
            client.raw(name, path, "org.freedesktop.DBus.Properties", "Get", "ss", (ATSPI + "Accessible", "Name"))
            (kind, value), _ = client.raw(name, path, ATSPI + "Accessible", "GetChildren", "", ())
            if kind == "reply":
                queue += [child for _bus, child in value[0]]
        print(json.dumps(paths), flush=True)
    client.close()


def bus_address(session_address, pid):
    """The private address the application offers its clients, as libatspi asks it."""
    client = Client(session_address, 10000)
    name = client.application_of(pid)
    (kind, value), _ = client.raw(name, ROOT, ATSPI + "Application", "GetApplicationBusAddress", "", ())
    print(json.dumps([kind, value]))
    client.close()


if __name__ == "__main__":
    import os
    if sys.argv[1] == "walk":
        walk(os.environ["DBUS_SESSION_BUS_ADDRESS"], int(sys.argv[2]))
    elif sys.argv[1] == "address":
        bus_address(os.environ["DBUS_SESSION_BUS_ADDRESS"], int(sys.argv[2]))
    else:
        run_group(os.environ["DBUS_SESSION_BUS_ADDRESS"], int(sys.argv[1]), sys.argv[2], int(sys.argv[3]),
                  int(sys.argv[4]))

"""Veltrane as a screen reader sees it on Linux: the real binary on a private
session bus with the AT-SPI accessibility bus, read by a pyatspi client."""

import os
import signal
import subprocess
import time
import unittest

from atspi_bus import SessionBus, client_python
from harness import (AppTestCase, DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, LEGAL_PAGE, RELEASE_LABELS,
                     generate_button_bounds, release_link_bounds, run, wait_for)

PLATFORMS = ("Windows", "Macintosh", "Linux")
LABELS = RELEASE_LABELS
INFO_BOUNDS = {name: bounds for name, bounds, _ in INFO_LINKS}
INFO_ADDRESSES = {bounds: address for _, bounds, address in INFO_LINKS}

# Child positions of the panel's widgets, in child order.
TERMS_INDEX = 65
LINK1_INDEX = 31


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def release_link_index(n):
    return 31 if n == 1 else 33 + n


def expected_widgets():
    """(role, name, description, shown text, bounds) of the panel's 68 widgets, in child order."""
    def button(n):
        platform, label = PLATFORMS[(n - 1) // 10], LABELS[(n - 1) % 10]
        return ("push button", f"Generate {platform} {label} download link", "", "Generate",
                generate_button_bounds(n))

    def link(n):
        platform, label = PLATFORMS[(n - 1) // 10], LABELS[(n - 1) % 10]
        return ("link", f"{platform} {label} installer", "", label, release_link_bounds(n))

    def info(member, name, description, text=""):
        return ("link", name, description, text, INFO_BOUNDS[member])

    return ([button(n) for n in range(1, 31)]
            + [info("productLink", "Doved IPP", "Doved IPP product page"), link(1),
               info("windowsLink", "Windows", "Windows home page"),
               info("macintoshLink", "Macintosh", "Macintosh home page"),
               info("linuxLink", "Linux", "Linux information page")]
            + [link(n) for n in range(2, 31)]
            + [("label", "Build version 2.0", "", "Build version 2.0", (8, 595, 96, 16)),
               info("termsLink", "Terms of Use", "", "Terms of Use"),
               info("trademarksLink", "Trademarks", "", "Trademarks"),
               info("creditLink", "Developed by Brannoch", "", "Developed by Brannoch")])


class AtspiTestCase(AppTestCase):
    def setUp(self):
        self.assertIsNotNone(client_python(), "no Python with pyatspi (Debian: python3-pyatspi)")

    def session(self, accessibility=True, **options):
        bus = SessionBus(accessibility, **options)
        self.addCleanup(bus.close)
        return bus

    def close_and_check(self, app):
        app.close_via_window_manager()
        self.assertEndsCleanly(app)
        self.assertEqual(app.stderr_text(), "")


class AtspiTests(AtspiTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.session()
        self.app = self.launch(env=self.bus.env)

    def panel(self):
        return self.bus.client_json("tree")["children"][0]["children"][0]

    def test_the_application_window_and_panel_with_their_widgets(self):
        tree = self.bus.client_json("tree")
        self.assertEqual((tree["role"], tree["name"], tree["toolkit"]), ("application", "Veltrane", "JUCE"))
        self.assertEqual(tree["childCount"], 1)

        frame = tree["children"][0]
        x, y, width, height = self.app.geometry()
        self.assertEqual((frame["role"], frame["name"], frame["childCount"]), ("frame", "Veltrane", 1))
        self.assertEqual(frame["extents"], [x, y, width, height])
        self.assertIn("active", frame["states"])

        panel = frame["children"][0]
        self.assertEqual((panel["role"], panel["extents"]), ("panel", [x, y, width, height]))
        self.assertEqual(panel["childCount"], 68)

        for index, (widget, expected) in enumerate(zip(panel["children"], expected_widgets())):
            role, name, description, text, (bx, by, bw, bh) = expected
            with self.subTest(index=index, name=name):
                self.assertEqual((widget["role"], widget["name"], widget["description"]), (role, name, description))
                self.assertEqual(widget["extents"], [x + bx, y + by, bw, bh])
                self.assertEqual(widget.get("text"), text)
                self.assertEqual(widget.get("actions"), None if role == "label" else ["click"])
                # A link that opens nothing has no address; the others give theirs.
                self.assertEqual(widget.get("uri"), INFO_ADDRESSES.get((bx, by, bw, bh), "") if role == "link"
                                 else None)
                # What is drawn lies inside the widget.
                tx, ty, tw, th = widget.get("textExtents", (x + bx, y + by, 1, 1))
                self.assertEqual("textExtents" in widget, bool(text))
                self.assertTrue(tw > 0 and th > 0 and x + bx <= tx and tx + tw <= x + bx + bw
                                and y + by <= ty and ty + th <= y + by + bh, (tx, ty, tw, th))

                states = {"enabled", "sensitive", "showing", "visible"}
                if role != "label":
                    states.add("focusable")
                # The focus starts on the first control, "Terms of Use".
                if index == TERMS_INDEX:
                    states.add("focused")
                self.assertEqual(set(widget["states"]), states)

        self.close_and_check(self.app)

    def test_actions_do_what_a_click_does(self):
        # An unarmed link opens nothing, Generate arms it, the armed link opens its installer.
        self.assertEqual(self.bus.client_json("act", str(LINK1_INDEX)), {"done": True})
        self.assertEqual(self.bus.client_json("act", "0"), {"done": True})
        link1 = self.panel()["children"][LINK1_INDEX]
        self.assertEqual((link1["name"], link1["text"], link1["uri"]),
                         ("Windows 2021.2 installer", "DOWNLOAD", DOWNLOAD_HOST + INSTALLER_PATHS[0]))
        # The armed link says DOWNLOAD when it is reached; Generate tells what it did.
        self.assertEqual(link1["description"], "DOWNLOAD")
        self.assertEqual(self.panel()["children"][0]["description"], "Windows 2021.2 installer: DOWNLOAD")
        self.assertEqual(self.bus.client_json("act", str(LINK1_INDEX)), {"done": True})
        self.assertEqual(self.app.wait_opened(1), [DOWNLOAD_HOST + INSTALLER_PATHS[0]])

        # Generate for entry 30, then its link; and an informational link.
        self.bus.client_json("act", "29")
        self.bus.client_json("act", str(release_link_index(30)))
        self.assertEqual(self.app.wait_opened(2)[1], DOWNLOAD_HOST + INSTALLER_PATHS[29])
        self.bus.client_json("act", str(TERMS_INDEX))
        self.assertEqual(self.app.wait_opened(3)[2], LEGAL_PAGE)

        # Only the links whose Generate was pressed changed.
        shown = [w.get("text") for w in self.panel()["children"]]
        expected = [e[3] for e in expected_widgets()]
        expected[LINK1_INDEX] = expected[release_link_index(30)] = "DOWNLOAD"
        self.assertEqual(shown, expected)
        self.close_and_check(self.app)

    def test_focus_and_text_changes_reach_the_client(self):
        listener = self.bus.start_client("events", "4")
        # Terms of Use -> Trademarks -> the product caption -> the Windows caption -> btn1; Space arms link1.
        run("xdotool", "key", "--delay", "60", "Tab", "Tab", "Tab", "Tab", "space")
        events = self.bus.finish(listener)

        focused = [e["name"] for e in events if e["type"] == "object:state-changed:focused" and e["detail1"] == 1]
        self.assertEqual(focused, ["Trademarks", "Doved IPP", "Windows", "Generate Windows 2021.2 download link"])
        left = [e["name"] for e in events if e["type"] == "object:state-changed:focused" and e["detail1"] == 0]
        self.assertEqual(left, ["Terms of Use", "Trademarks", "Doved IPP", "Windows"])

        texts = [(e["type"], e["name"], e["any"]) for e in events if e["type"].startswith("object:text-changed")]
        self.assertEqual(texts, [("object:text-changed:delete", "Windows 2021.2 installer", "2021.2"),
                                 ("object:text-changed:insert", "Windows 2021.2 installer", "DOWNLOAD")])
        self.close_and_check(self.app)

    def test_the_program_outlives_the_accessibility_bus(self):
        # Listed once it has registered, which a loaded start may not have done yet.
        wait_for(lambda: self.bus.client_json("apps", "0") == ["Veltrane"], timeout=20,
                 what="the program among the bus's applications")
        # The bus's own daemon, started by the launcher, goes first, as when a session's bus crashes.
        for pid in run("pgrep", "-P", str(self.bus.launcher.pid), check=False).stdout.split():
            os.kill(int(pid), signal.SIGKILL)
        self.bus.launcher.kill()
        time.sleep(0.5)
        # Neither gone nor spinning on the closed connection: well under a tenth of the time on the CPU.
        before = cpu_seconds(self.app.pid)
        time.sleep(2)
        self.assertLess(cpu_seconds(self.app.pid) - before, 0.2)
        self.assertIsNone(self.app.process.poll())
        self.close_and_check(self.app)

    def test_bad_requests_get_errors_or_empty_answers(self):
        answers = self.bus.client_json("bad")
        after = answers.pop("after")
        for request, answer in answers.items():
            with self.subTest(request=request):
                # Answered at once: a hang would end in the client's timeout.
                self.assertNotIn("Timeout", answer)
                self.assertNotIn("NoReply", answer)
                self.assertTrue(answer.startswith("error ") or answer.startswith("reply "), answer)
        # Errors where the request cannot be served; empty answers where the interface has them.
        for request in ("child with a string", "child without arguments", "unknown method", "unknown interface",
                        "unknown object", "unknown object's name"):
            with self.subTest(request=request):
                self.assertTrue(answers[request].startswith("error "), answers[request])
        for request in ("child -1", "child 68", "child 2^31-1", "point far away"):
            with self.subTest(request=request):
                self.assertIn("/org/a11y/atspi/null", answers[request])
        # The bridge answers DoAction before it runs the action, so an unknown one is answered too;
        # what matters is that nothing runs.
        for request in ("action 99", "action -1"):
            with self.subTest(request=request):
                self.assertTrue(answers[request].startswith("reply "), answers[request])
        self.assertEqual(answers["action name 5"], "reply ('',)")
        self.assertEqual(answers["text past its end"], "reply ('',)")
        self.assertEqual(after, 68)

        # Nothing was pressed by any of it.
        time.sleep(0.5)
        self.assertEqual(self.app.opened(), [])
        self.assertEqual([w.get("text") for w in self.panel()["children"]], [e[3] for e in expected_widgets()])

        self.app.close_via_window_manager()
        self.assertEndsCleanly(self.app)
        # Not a word on stderr: an action asked of the panel, which has none, is refused before the bridge.
        self.assertEqual(self.app.stderr_text(), "")
        self.assertIn("UnknownInterface", answers["action on the panel"])


class WithoutAccessibilityTests(AtspiTestCase):
    """Where no screen reader can listen, the program starts as it always did."""

    def application_names(self, bus):
        return bus.client_json("apps", "3")

    def test_no_session_bus(self):
        app = self.launch(env={"DBUS_SESSION_BUS_ADDRESS": ""})
        self.close_and_check(app)

    def test_accessibility_switched_off(self):
        bus = self.session(accessibility=False)
        app = self.launch(env=bus.env)
        self.assertNotIn("Veltrane", self.application_names(bus))
        self.close_and_check(app)

    def test_no_accessibility_bus_is_started_where_the_desktop_runs_none(self):
        bus = self.session(accessibility=None)
        app = self.launch(env=bus.env)
        time.sleep(1)
        owner = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                               env={**bus.env, "PATH": "/usr/bin:/bin"}, capture_output=True, text=True)
        self.assertIn("boolean false", owner.stdout)
        self.close_and_check(app)

    def test_the_switch_every_toolkit_honours(self):
        bus = self.session()
        app = self.launch(env={**bus.env, "NO_AT_BRIDGE": "1"})
        self.assertNotIn("Veltrane", self.application_names(bus))
        self.close_and_check(app)


if __name__ == "__main__":
    unittest.main()

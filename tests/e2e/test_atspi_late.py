"""Accessibility switched on after Veltrane started, as a screen reader or the
desktop's settings do it: the real binary on a private session bus with the
AT-SPI bus launcher, started with the switch off, read by a pyatspi client."""

import os
import subprocess
import time
import unittest

from atspi_bus import client_python
from harness import HERE, wait_for
from test_atspi import AtspiTestCase

FORGER = os.path.join(HERE, "status_forger.py")


class LateStartTests(AtspiTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.session_in_memory()

    def session_in_memory(self):
        from atspi_bus import SessionBus
        bus = SessionBus(accessibility=False, settings_in_memory=True)
        self.addCleanup(bus.close)
        return bus

    def applications(self):
        return self.bus.client_json("apps", "0")

    def assertNotJoined(self, settle=1.5):
        time.sleep(settle)
        self.assertNotIn("Veltrane", self.applications())

    def assertJoins(self):
        # Within a second here. The watch asks a bus that was slow to answer less
        # often (ten times its last answer's time, and an answer may take 1.5 s a
        # question): a loaded two-core machine once took longer than 20 s.
        wait_for(lambda: "Veltrane" in self.applications(), timeout=60, what="Veltrane on the accessibility bus")
        tree = self.bus.client_json("tree")
        self.assertEqual(tree["name"], "Veltrane")
        self.assertEqual([child["name"] for child in tree["children"]], ["Veltrane"])
        self.assertEqual(len(tree["children"][0]["children"][0]["children"]), 68)

    def forge(self, app, count):
        """Sends count rounds of forged signals to the program; the number of its connections."""
        result = subprocess.run([client_python(), FORGER, str(app.pid), str(count)],
                                env={**os.environ, **self.bus.env}, capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return int(result.stdout)

    def wait_until_watching(self, app):
        # Its one connection to the session bus once started is the watch's.
        wait_for(lambda: self.forge(app, 0) >= 1, timeout=20, what="the program's connection to the session bus")

    def test_joins_when_the_switch_turns_on(self):
        app = self.launch(env=self.bus.env)
        self.assertNotJoined()
        self.bus.set_status("IsEnabled", True)
        self.assertJoins()
        # Off again: the bridge stays, as GTK's does, and harms nothing.
        self.bus.set_status("IsEnabled", False)
        time.sleep(0.5)
        self.assertIn("Veltrane", self.applications())
        self.close_and_check(app)

    def test_joins_when_a_screen_reader_turns_its_switch_on(self):
        app = self.launch(env=self.bus.env)
        self.bus.set_status("ScreenReaderEnabled", True)
        self.assertJoins()
        self.close_and_check(app)

    def test_forged_and_malformed_signals_start_nothing(self):
        app = self.launch(env=self.bus.env)
        self.wait_until_watching(app)
        self.assertGreaterEqual(self.forge(app, 300), 1, "the forger found no connection of the program")
        self.assertNotJoined()
        self.assertIsNone(app.process.poll())
        self.assertEqual(app.stderr_text(), "")
        # The watch is still there for the real switch.
        self.bus.set_status("IsEnabled", True)
        self.assertJoins()
        self.close_and_check(app)

    def test_the_switch_every_toolkit_honours_holds_later_too(self):
        app = self.launch(env={**self.bus.env, "NO_AT_BRIDGE": "1"})
        self.bus.set_status("IsEnabled", True)
        self.assertNotJoined()
        self.close_and_check(app)

    def test_a_session_bus_that_goes_away_ends_the_watch_quietly(self):
        app = self.launch(env=self.bus.env)
        self.wait_until_watching(app)
        self.bus.close()
        time.sleep(1)
        self.assertIsNone(app.process.poll())
        # A watch still polling the dead socket would spin.
        before = cpu_seconds(app.pid)
        time.sleep(1)
        self.assertLess(cpu_seconds(app.pid) - before, 0.3)
        self.close_and_check(app)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


if __name__ == "__main__":
    unittest.main()

"""Veltrane with Orca itself, as a blind user meets it: what Orca says when the
window opens, on Tab and Shift+Tab, when Generate arms a link, when the armed
link is reached, on Where Am I (which must open nothing), in the link's
context menu and when no browser could be started. The same harness
runs once on a small GTK 3 window, so that a broken harness fails too.

Each test is one Orca session; every utterance goes to the test's output, so a
run shows what Orca said at each step."""

import os
import subprocess
import sys
import tempfile
import unittest

from atspi_bus import client_python
from browsers import SYSTEM_BROWSER, failing_browsers, without_system_browser
from harness import LEGAL_PAGE, run, wait_for
from orca_session import Orca
from test_atspi import AtspiTestCase

HERE = os.path.dirname(os.path.abspath(__file__))


def keys(*names):
    return lambda: run("xdotool", "key", "--delay", "80", *names)


class OrcaTestCase(AtspiTestCase):
    # The desktop's accessibility switch when the session starts.
    accessibility = True

    def setUp(self):
        super().setUp()
        # The launcher keeps a switch that Orca turns on in memory, not in the user's settings.
        self.bus = self.session(self.accessibility, settings_in_memory=True)
        self.orca = Orca(self.bus.env)
        self.addCleanup(self.orca.close)
        self.steps = []

    def step(self, name, said):
        self.steps.append((name, said))
        print(f"{self.id().rsplit('.', 1)[-1]}: {name}: {said}", file=sys.stderr)
        return said

    def says(self, name, action, expected):
        return self.step(name, self.orca.says_after(action, expected))


class OrcaTests(OrcaTestCase):
    """Veltrane started first, then Orca: the screen reader finds the window that is already there."""

    def test_what_orca_says_at_each_step(self):
        app = self.launch(env=self.bus.env)
        self.orca.start()

        # The window is read when Orca starts, with the control that has the focus.
        said = self.says("opens", lambda: None, ["Veltrane frame", "Terms of Use link"])

        # Keys are echoed: Orca hears them before the panel does.
        said = self.says("Tab", keys("Tab"), ["tab", "Trademarks link"])
        said = self.says("Shift+Tab", keys("shift+Tab"), ["shift", "Terms of Use link"])
        said = self.says("Tab x4", keys("Tab", "Tab", "Tab", "Tab"),
                         ["Generate Windows 2021.2 download link push button"])

        # Arming is told at once, and an armed link is reached as DOWNLOAD.
        said = self.says("Space on Generate", keys("space"), ["Windows 2021.2 installer: DOWNLOAD"])
        said = self.says("Tab to the link", keys("Tab"), ["Windows 2021.2 installer link", "DOWNLOAD"])

        # Where Am I (KP_Enter) is Orca's: it tells the link by its text with its address's kind
        # (from the link's hyperlink), and opens nothing.
        said = self.says("Where Am I", keys("KP_Enter"), ["https link DOWNLOAD"])
        self.assertEqual(app.opened(), [])
        said = self.step("after Where Am I", self.orca.says_nothing_more_after(lambda: None))
        self.assertEqual(app.opened(), [])

        # The link's context menu, from a quick tap of the Menu key or Shift+F10: spoken as it
        # opens, its items as the arrows reach them, and the link again once it closes.
        said = self.says("Menu on the link", keys("Menu"), ["popup menu"])
        said = self.says("Down", keys("Down"), ["Open in Browser"])
        said = self.says("Down", keys("Down"), ["Copy Address"])
        said = self.says("Escape", keys("Escape"), ["escape", "Windows 2021.2 installer link"])
        said = self.says("Shift+F10 on the link", keys("shift+F10"), ["shift", "F10", "popup menu"])
        said = self.says("Escape", keys("Escape"), ["escape", "Windows 2021.2 installer link"])
        self.assertEqual(app.opened(), [])

        # Return, which is no command of Orca's, reaches the link, which opens the installer.
        self.says("Return on the link", keys("Return"), ["return"])
        self.assertEqual(len(app.wait_opened(1)), 1)
        self.close_and_check(app)


class BrowserFailureOrcaTests(OrcaTestCase):
    """"Browser Not Started", as Orca tells it: the window with its message and the address, its
    buttons reached with Tab, and the link again once it is closed."""

    def test_a_browser_that_does_not_start_is_told(self):
        tmp = tempfile.TemporaryDirectory(prefix="veltrane-browsers-")
        self.addCleanup(tmp.cleanup)
        wrapper = without_system_browser(failing_browsers(tmp.name))
        if wrapper is None:
            self.skipTest(f"{SYSTEM_BROWSER} exists and cannot be replaced in a mount namespace here")
        env = dict(self.bus.env, PATH=tmp.name + os.pathsep + os.environ.get("PATH", ""),
                   VELTRANE_FALLBACK_LOG=os.path.join(tmp.name, "fallback.log"))
        app = self.launch(browser=False, env=env, wrapper=wrapper)
        self.orca.start()
        said = self.says("opens", lambda: None, ["Veltrane frame", "Terms of Use link"])

        said = self.says("Return on Terms of Use", keys("Return"),
                         ["Browser Not Started", "No web browser could be started", "Copy Address push button"])
        said = self.says("Tab", keys("Tab"), ["Close push button"])
        said = self.says("Shift+Tab x2", keys("shift+Tab", "shift+Tab"), ["Address", LEGAL_PAGE])
        said = self.says("Escape", keys("Escape"), ["Veltrane frame", "Terms of Use link"])
        # The one attempt, which failed: nothing Orca did opened more.
        self.assertEqual(app.opened(), [LEGAL_PAGE])
        # The shell of the framework's browser chain may have written to stderr: no check of it here.
        app.close_via_window_manager()
        self.assertEndsCleanly(app)


class LateStartOrcaTests(OrcaTestCase):
    """Veltrane started while the desktop's accessibility switch was off; then Orca, which turns it on
    as it starts (org.a11y.Status IsEnabled): Veltrane joins and Orca reads it."""

    accessibility = False

    def reads_veltrane_once_joined(self, app):
        self.orca.start()

        # Joined by the time Orca looks: Orca finds the active window and its focused control.
        expected = ["Veltrane frame", "Terms of Use link"]
        wait_for(lambda: all(any(e in s for s in self.orca.spoken()) for e in expected), timeout=20,
                 what=lambda: f"Orca to say {expected} (it said {self.orca.spoken()})")
        self.step("starts", self.orca.spoken())
        self.assertNotIn("Could not find current location.", self.orca.spoken())

        said = self.says("Tab", keys("Tab"), ["tab", "Trademarks link"])
        said = self.says("Shift+Tab", keys("shift+Tab"), ["shift", "Terms of Use link"])
        said = self.says("Tab x4", keys("Tab", "Tab", "Tab", "Tab"),
                         ["Generate Windows 2021.2 download link push button"])
        said = self.says("Space on Generate", keys("space"), ["Windows 2021.2 installer: DOWNLOAD"])
        self.assertEqual(app.opened(), [])
        self.close_and_check(app)

    def test_orca_started_later_turns_accessibility_on_and_reads_veltrane(self):
        app = self.launch(env=self.bus.env)
        self.assertNotIn("Veltrane", self.bus.client_json("apps", "1"))
        self.reads_veltrane_once_joined(app)

    def test_the_desktop_switch_turned_on_later_then_orca(self):
        app = self.launch(env=self.bus.env)
        self.assertNotIn("Veltrane", self.bus.client_json("apps", "1"))
        self.bus.set_status("IsEnabled", True)
        self.bus.client("tree")
        self.reads_veltrane_once_joined(app)


class GtkWindowTests(OrcaTestCase):
    """The harness itself, on a GTK 3 window that does the same."""

    def test_the_harness_hears_a_gtk_window(self):
        python = client_python()
        self.assertIsNotNone(python, "no system Python with python3-gi")
        window = subprocess.Popen([python, os.path.join(HERE, "gtk_window.py")],
                                  env={**os.environ, **self.bus.env}, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)

        def end_window():
            window.terminate()
            window.wait(timeout=10)

        self.addCleanup(end_window)
        run("xdotool", "search", "--sync", "--name", "Harness Check")
        self.orca.start()

        self.says("opens", lambda: None, ["Harness Check frame", "Generate Windows 2021.2 download link push button"])
        self.says("Tab", keys("Tab"), ["tab", "2021.2"])
        self.says("Shift+Tab", keys("shift+Tab"), ["shift", "Generate Windows 2021.2 download link push button"])
        self.says("Space on Generate", keys("space"), ["space"])
        self.says("Tab to the link", keys("Tab"), ["DOWNLOAD"])
        self.says("Where Am I", keys("KP_Enter"), ["DOWNLOAD push button"])


if __name__ == "__main__":
    unittest.main()

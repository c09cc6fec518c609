"""The window in weston's Wayland session (support/with-weston.sh: weston with
XWayland, input through the outer X server that weston draws into): it appears
with its name at its own size, whole on the output, with its limits; the
panel fills it; Ctrl+C on an armed link copies its address for X and
Wayland clients; a client's resize stays within the limits with the panel
centred and the fill colour around; clicks through weston's pointer arm a row
and open its installer; the close button of weston's frame ends it with status
0, and weston ending ends it with status 1 and one line, leaving nothing
behind. weston's X window manager publishes no work area and places windows
itself; the XSETTINGS factor holds all the same."""

import os
import subprocess
import unittest

from wayland_session import FloatingWindowChecks, FloatingWindowTestCase, ScaledFloatingWindowChecks
from xdesktop import desktop_scale

INPUT_DISPLAY = os.environ.get("WITH_WESTON_INPUT_DISPLAY", "")
# The close button of the frame weston's X window manager draws: its centre, from
# the content's top-right corner (weston 10's theme).
CLOSE_BUTTON = (-15, -14)


class WestonTestCase(FloatingWindowTestCase):
    wayland_display = os.environ.get("WITH_WESTON_WAYLAND_DISPLAY", "")

    def input(self, *command):
        """xdotool on the outer server, whose pointer is weston's."""
        subprocess.run(["xdotool", *command], env={**os.environ, "DISPLAY": INPUT_DISPLAY}, check=True, timeout=60)

    def move_pointer(self, x, y):
        self.input("mousemove", str(x), str(y))

    def press(self, button):
        self.input("click", str(button))

    def keys(self, *names):
        self.input("key", "--delay", "30", *names)

    def close(self, app):
        """A click on the close button of weston's frame."""
        x, y, width, _ = app.geometry()
        self.click_at((x + width + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1]))


@unittest.skipUnless(INPUT_DISPLAY, "needs weston")
class WestonSessionTests(FloatingWindowChecks, WestonTestCase):
    pass


@unittest.skipUnless(INPUT_DISPLAY and desktop_scale() > 1, "needs weston and a scaled desktop")
class ScaledWestonTests(ScaledFloatingWindowChecks, WestonTestCase):
    pass


@unittest.skipUnless(INPUT_DISPLAY, "needs weston")
class WestonEndTests(WestonTestCase):
    """Ends the session: a run of its own."""

    def test_westons_end_ends_the_process_with_status_one_and_one_line(self):
        app, _, _ = self.launch_shown()
        self.assertEndsWithCompositor(app, int(os.environ["WITH_WESTON_PID"]))


if __name__ == "__main__":
    unittest.main()

"""The window in mutter's Wayland session (support/with-mutter.sh: mutter,
GNOME's compositor, headless on a virtual monitor, with XWayland): it appears
with its name at its own size, centred, with its limits; the panel fills it;
Ctrl+C on an armed link copies its address for X clients; maximise is
not offered and a request for it keeps the limits; a client's
resize stays within the limits with the panel centred and the fill colour
around; clicks arm a row and open its installer; mutter's close ends it with
status 0, and mutter ending ends it with status 1 and one line, leaving
nothing behind; at a scaled desktop the same at the factor. The headless
backend has no input devices, so the clicks reach XWayland through XTEST
rather than through mutter's seat."""

import os
import time
import unittest

from harness import run
from wayland_session import CentringCompositorTestCase, FloatingWindowChecks, ScaledFloatingWindowChecks
from xdesktop import LIMITS, desktop_scale

MUTTER_PID = os.environ.get("WITH_MUTTER_PID", "")


class MutterTestCase(CentringCompositorTestCase):
    # None: wl-paste needs a seat with a keyboard, which mutter's headless
    # backend lacks ("This seat has no keyboard"), so the clipboard is read
    # by X clients alone.
    wayland_display = ""


@unittest.skipUnless(MUTTER_PID, "needs mutter")
class MutterSessionTests(FloatingWindowChecks, MutterTestCase):
    def test_maximise_is_not_offered_and_a_request_for_it_keeps_the_limits(self):
        app, _, _ = self.launch_shown()
        actions = run("xprop", "-id", app.window, "_NET_WM_ALLOWED_ACTIONS").stdout
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertNotIn("MAXIMIZE", actions)
        run("wmctrl", "-i", "-r", app.window, "-b", "add,maximized_vert,maximized_horz")
        # Nothing to wait for: the request changes nothing.
        time.sleep(1)
        width, height = app.content_size()
        self.assertTrue(LIMITS[0] <= width <= LIMITS[2] and LIMITS[1] <= height <= LIMITS[3], (width, height))
        self.assertNotIn("MAXIMIZED", run("xprop", "-id", app.window, "_NET_WM_STATE").stdout)


@unittest.skipUnless(MUTTER_PID and desktop_scale() > 1, "needs mutter and a scaled desktop")
class ScaledMutterTests(ScaledFloatingWindowChecks, MutterTestCase):
    pass


@unittest.skipUnless(MUTTER_PID, "needs mutter")
class MutterEndTests(MutterTestCase):
    """Ends the session: a run of its own."""

    def test_mutters_end_ends_the_process_with_status_one_and_one_line(self):
        app, _, _ = self.launch_shown()
        self.assertEndsWithCompositor(app, int(MUTTER_PID))


if __name__ == "__main__":
    unittest.main()

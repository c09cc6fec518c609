"""The window in KWin's Wayland session (support/with-kwin.sh: KWin, KDE's
compositor, on its virtual backend with XWayland): it appears with its name at
its own size, centred on the output, with its limits; the panel fills it; a
client's resize stays within the limits with the panel centred and the fill
colour around; clicks arm a row and open its installer; KWin's close ends it
with status 0, and KWin ending ends it with status 1 and one line, leaving
nothing behind. KWin's X window manager publishes no work area; the XSETTINGS
factor holds all the same. The virtual backend has no input devices, so the
clicks reach XWayland through XTEST rather than through KWin's seat."""

import os
import unittest

from wayland_session import CentringCompositorTestCase, FloatingWindowChecks, ScaledFloatingWindowChecks
from xdesktop import desktop_scale

KWIN_PID = os.environ.get("WITH_KWIN_PID", "")


class KWinTestCase(CentringCompositorTestCase):
    wayland_display = os.environ.get("WITH_KWIN_WAYLAND_DISPLAY", "")


@unittest.skipUnless(KWIN_PID, "needs KWin")
class KWinSessionTests(FloatingWindowChecks, KWinTestCase):
    pass


@unittest.skipUnless(KWIN_PID and desktop_scale() > 1, "needs KWin and a scaled desktop")
class ScaledKWinTests(ScaledFloatingWindowChecks, KWinTestCase):
    pass


@unittest.skipUnless(KWIN_PID, "needs KWin")
class KWinEndTests(KWinTestCase):
    """Ends the session: a run of its own."""

    def test_kwins_end_ends_the_process_with_status_one_and_one_line(self):
        app, _, _ = self.launch_shown()
        self.assertEndsWithCompositor(app, int(KWIN_PID))


if __name__ == "__main__":
    unittest.main()

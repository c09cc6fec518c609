"""The window in weston's Wayland session (support/with-weston.sh: weston with
XWayland, input through the outer X server that weston draws into): it appears
with its name at its own size, whole on the output, with its limits; the
panel fills it; a client's resize stays within the limits with the panel
centred and the fill colour around; clicks through weston's pointer arm a row
and open its installer; the close button of weston's frame ends it with status
0, and weston ending ends it with status 1 and one line, leaving nothing
behind. weston's X window manager publishes no work area and places windows
itself, at the output's top left; the XSETTINGS factor holds all the same."""

import os
import subprocess
import unittest

from harness import DOWNLOAD_HOST, INSTALLER_PATHS, centre, generate_button_bounds, release_link_bounds, wait_for
from wayland_session import WaylandSessionTestCase
from xdesktop import LIMITS, artwork_samples, desktop_scale, panel_place, scaled, screen_size, wait_panel_shown

INPUT_DISPLAY = os.environ.get("WITH_WESTON_INPUT_DISPLAY", "")
# The close button of the frame weston's X window manager draws: its centre, from
# the content's top-right corner (weston 10's theme).
CLOSE_BUTTON = (-15, -14)


class WestonTestCase(WaylandSessionTestCase):
    def input(self, *command):
        """xdotool on the outer server, whose pointer is weston's."""
        subprocess.run(["xdotool", *command], env={**os.environ, "DISPLAY": INPUT_DISPLAY}, check=True, timeout=60)

    def move_pointer(self, x, y):
        self.input("mousemove", str(x), str(y))

    def press(self, button):
        self.input("click", str(button))

    def launch_shown(self, factor=1):
        return self.launch_drawn_at(factor, lambda size: size == scaled((800, 620), factor))

    def close_by_frame(self, app):
        x, y, width, _ = app.geometry()
        self.click_at((x + width + CLOSE_BUTTON[0], y + CLOSE_BUTTON[1]))

    def assertWholeOnTheOutput(self, app):
        x, y, width, height = app.geometry()
        screen_w, screen_h = screen_size()
        self.assertTrue(0 <= x and x + width <= screen_w and 0 <= y and y + height <= screen_h,
                        f"{app.geometry()} on a {screen_w}x{screen_h} output")


@unittest.skipUnless(INPUT_DISPLAY, "needs weston")
class WestonSessionTests(WestonTestCase):
    def test_it_appears_with_its_name_at_its_size_and_limits_and_the_panel_fills_it(self):
        # launch() finds the window by its name.
        app, size, place = self.launch_shown()
        self.assertEqual(size, (800, 620))
        self.assertEqual(place, (0, 0, 800, 620))
        self.assertEqual(app.size_hints(), LIMITS)
        self.assertWholeOnTheOutput(app)

    def test_a_client_resize_stays_in_the_limits_with_the_panel_centred(self):
        app, _, _ = self.launch_shown()
        app.request_size(1000, 900)
        wait_for(lambda: app.content_size() == LIMITS[2:], timeout=10,
                 what=lambda: f"the largest size in the limits (is {app.content_size()})")
        self.assertEqual(wait_panel_shown(app, artwork_samples(1)), panel_place(*LIMITS[2:]))

    def test_generate_then_download_opens_the_installer(self):
        app, _, _ = self.launch_shown()
        self.click(app, centre(generate_button_bounds(22)))
        self.assertEqual(self.click_to_open(app, release_link_bounds(22)), DOWNLOAD_HOST + INSTALLER_PATHS[21])

    def test_the_close_button_of_westons_frame_ends_the_process_with_status_zero(self):
        app, _, _ = self.launch_shown()
        self.close_by_frame(app)
        self.assertEndsCleanly(app)


@unittest.skipUnless(INPUT_DISPLAY and desktop_scale() > 1, "needs weston and a scaled desktop")
class ScaledWestonTests(WestonTestCase):
    """Runs at the factor with-weston.sh --scale announces to XWayland's clients."""

    def test_the_window_and_its_limits_are_at_the_factor(self):
        f = desktop_scale()
        app, size, place = self.launch_shown(f)
        self.assertEqual(size, scaled((800, 620), f))
        self.assertEqual(place, (0, 0, *size))
        self.assertEqual(app.size_hints(), scaled(LIMITS, f))
        self.assertWholeOnTheOutput(app)

    def test_generate_then_download_at_the_scaled_place_opens_the_installer(self):
        f = desktop_scale()
        app, _, _ = self.launch_shown(f)
        self.click(app, centre(scaled(generate_button_bounds(27), f)))
        self.assertEqual(self.click_to_open(app, scaled(release_link_bounds(27), f)),
                         DOWNLOAD_HOST + INSTALLER_PATHS[26])


@unittest.skipUnless(INPUT_DISPLAY, "needs weston")
class WestonEndTests(WestonTestCase):
    """Ends the session: a run of its own."""

    def test_westons_end_ends_the_process_with_status_one_and_one_line(self):
        app, _, _ = self.launch_shown()
        self.assertEndsWithCompositor(app, int(os.environ["WITH_WESTON_PID"]))


if __name__ == "__main__":
    unittest.main()

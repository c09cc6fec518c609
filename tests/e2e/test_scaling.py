"""The window on a scaled desktop (XSETTINGS Gdk/WindowScalingFactor, as GNOME
on X11 announces it): everything as at 100 %, in device pixels times the factor,
under a window manager and on an X server with none (no _NET_WORKAREA, as in
sway's and weston's XWayland)."""

import time
import unittest

from harness import (DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, App, AppTestCase, centre, generate_button_bounds,
                     release_link_bounds, run, wait_for)
from xdesktop import (LIMITS, WINDOW_MANAGER, artwork_samples, desktop_scale, drag_corner, drawn_at,
                      launch_centred, scaled, screen_size, set_desktop_scale, wait_drawn_at, window_pixels)


class ScaledDesktopTests(AppTestCase):
    """Runs at the factor with-xvfb.sh --scale announces."""

    def setUp(self):
        self.factor = desktop_scale()
        self.limits = scaled(LIMITS, self.factor)

    def launch_scaled(self):
        return self.launch(content=scaled((800, 620), self.factor))

    def wait_hints(self, app):
        wait_for(lambda: app.size_hints() == self.limits, timeout=5,
                 what=lambda: f"hints {self.limits} (have {app.size_hints()})")

    def test_opens_centred_at_the_scaled_size_with_scaled_limits(self):
        app = launch_centred(self.launch_scaled)
        self.assertEqual(app.content_size(), scaled((800, 620), self.factor))
        self.wait_hints(app)

    def test_corner_drag_ends_inside_the_limits_both_ways(self):
        app = self.launch_scaled()
        self.wait_hints(app)
        minimum, maximum = self.limits[:2], self.limits[2:]
        # (corner moved by, content size it ends at); each starts where the last ended.
        for (dx, dy), expected in (((300, 300), maximum), ((-700, -700), minimum), ((5, 7), None)):
            with self.subTest(drag=(dx, dy)):
                before = app.content_size()
                drag_corner(app, dx, dy)
                if expected is None:
                    # A small drag inside the limits is followed to the pixel.
                    expected = (before[0] + dx, before[1] + dy)
                wait_for(lambda: app.content_size() == expected, timeout=5,
                         what=lambda: f"content {expected} (is {app.content_size()})")
                # The framework writes its own hints on each configure event; ours follow.
                self.wait_hints(app)

    def test_clicks_at_scaled_places_arm_and_open_the_right_rows(self):
        app = self.launch_scaled()
        f = self.factor
        for n in (16, 3, 28):
            with self.subTest(row=n):
                x, y = centre(generate_button_bounds(n))
                app.click(x * f, y * f)
                x, y = centre(release_link_bounds(n))
                before = len(app.opened())
                app.click(x * f, y * f)
                self.assertEqual(app.wait_opened(before + 1)[before], DOWNLOAD_HOST + INSTALLER_PATHS[n - 1])
        x, y = centre(INFO_LINKS[6][1])
        app.click(x * f, y * f)
        self.assertEqual(app.wait_opened(4)[3], INFO_LINKS[6][2])

    def test_artwork_is_drawn_at_the_factor(self):
        app = self.launch_scaled()
        wait_drawn_at(app, self.factor)


class UnmanagedApp(App):
    """The program's window where no window manager takes it over: shown is all there is."""

    @staticmethod
    def is_managed(window):
        return "IsViewable" in run("xwininfo", "-id", window, check=False).stdout


@unittest.skipIf(WINDOW_MANAGER, "for an X server with no window manager")
class UnmanagedScaledDesktopTests(ScaledDesktopTests):
    """The same with no window manager, so no work area: the factor still holds."""

    def setUp(self):
        super().setUp()
        self.assertGreater(self.factor, 1, "needs a scaled desktop")

    def launch_scaled(self):
        app = UnmanagedApp(content=scaled((800, 620), self.factor), framed=False)
        self.addCleanup(app.cleanup)
        return app

    def test_opens_centred_at_the_scaled_size_with_scaled_limits(self):
        app = self.launch_scaled()
        x, y, width, height = app.geometry()
        self.assertEqual((width, height), scaled((800, 620), self.factor))
        screen_w, screen_h = screen_size()
        # Nothing frames the window: its content is what is centred.
        self.assertLessEqual(abs(x + width / 2 - screen_w / 2), self.factor)
        self.assertLessEqual(abs(y + height / 2 - screen_h / 2), self.factor)
        self.wait_hints(app)

    @unittest.skip("no frame to drag without a window manager")
    def test_corner_drag_ends_inside_the_limits_both_ways(self):
        pass


class ScaleChangeTests(AppTestCase):
    """The desktop's factor changes while the program runs."""

    def test_hints_follow_the_scale_the_window_is_drawn_at(self):
        self.addCleanup(set_desktop_scale, 1)
        app = self.launch()
        for factor in (2, 1, 3):
            with self.subTest(factor=factor):
                set_desktop_scale(factor)
                # The framework takes a new factor up when the window next moves
                # or changes size after the setting has reached it; a person's
                # small resizes do that.
                samples = artwork_samples(factor)

                def drawn_after_a_nudge():
                    if drawn_at(window_pixels(app), samples, factor):
                        return True
                    width, height = app.content_size()
                    step = 2 if (width, height) == app.size_hints()[:2] else -2
                    app.request_size(width + step, height + step)
                    time.sleep(0.3)
                    return False

                wait_for(drawn_after_a_nudge, timeout=15, what=f"the artwork drawn at {factor}x")
                limits = scaled(LIMITS, factor)
                wait_for(lambda: app.size_hints() == limits, timeout=5,
                         what=lambda: f"hints {limits} (have {app.size_hints()})")
                wait_for(lambda: limits[0] <= app.content_size()[0] <= limits[2]
                         and limits[1] <= app.content_size()[1] <= limits[3], timeout=5,
                         what=lambda: f"content inside {limits} (is {app.content_size()})")


if __name__ == "__main__":
    unittest.main()

"""The window in a Wayland session (support/with-sway.sh: sway, headless, with
XWayland): it appears with its name, tiled to the output's size with the panel
centred in it and the fill colour around, clicks through the compositor's own
pointer reach its widgets at their moved place, a floating window keeps its
limits, the compositor's close ends it with status 0, and the compositor ending
ends it with status 1 and one line, leaving nothing behind; all of it also on
an output that sway scales by 2 (with-sway.sh --output-scale), where XWayland's
windows keep X's pixels and sway enlarges them. sway's X window manager
publishes no work area, and the XSETTINGS factor holds all the same."""

import os
import shlex
import subprocess
import unittest

from harness import (DOWNLOAD_HOST, INSTALLER_PATHS, centre, generate_button_bounds, release_link_bounds, run,
                     wait_for)
from test_copy import window_geometry, windows_named
from wayland_session import WaylandSessionTestCase
from xdesktop import LIMITS, artwork_samples, desktop_scale, panel_place, scaled, wait_panel_shown

SWAY_MSG = shlex.split(os.environ.get("WITH_SWAY_MSG", ""))
WAYLAND_DISPLAY = os.environ.get("WITH_SWAY_WAYLAND_DISPLAY", "")


def sway(*command):
    return run(*SWAY_MSG, *command).stdout


def clipboards():
    """The clipboard as an X client (xclip) and as a Wayland client (wl-paste)
    read it; None for one that finds nothing."""
    x = run("xclip", "-o", "-selection", "clipboard", check=False, timeout=10)
    wayland = subprocess.run(["wl-paste", "--no-newline"], env={**os.environ, "WAYLAND_DISPLAY": WAYLAND_DISPLAY},
                             capture_output=True, text=True, timeout=10)
    return (x.stdout if x.returncode == 0 else None, wayland.stdout if wayland.returncode == 0 else None)


class SwayTestCase(WaylandSessionTestCase):
    def launch_tiled(self):
        app = self.launch(content=None, framed=False)
        size = wait_for(lambda: (lambda s: s if s != (800, 620) else None)(app.content_size()), timeout=10,
                        what=lambda: f"the tiled size (is {app.content_size()})")
        # Drawn, so that it takes clicks.
        wait_panel_shown(app, artwork_samples(1))
        return app, size

    def move_pointer(self, x, y):
        sway("seat", "seat0", "cursor", "set", str(x), str(y))

    def press(self, button):
        sway("seat", "seat0", "cursor", "press", f"button{button}")
        sway("seat", "seat0", "cursor", "release", f"button{button}")


@unittest.skipUnless(SWAY_MSG, "needs sway")
class SwaySessionTests(SwayTestCase):
    def test_tiled_the_panel_is_whole_and_centred_with_the_fill_around_it(self):
        app, (width, height) = self.launch_tiled()
        self.assertGreater(width, LIMITS[2])
        self.assertGreater(height, LIMITS[3])
        self.assertEqual(wait_panel_shown(app, artwork_samples(1)), panel_place(width, height))

    def test_generate_then_download_at_the_moved_place_opens_the_installer(self):
        app, size = self.launch_tiled()
        x, y, _, _ = place = panel_place(*size)

        def moved(bounds):
            return (bounds[0] + x, bounds[1] + y, bounds[2], bounds[3])

        self.click(app, centre(moved(generate_button_bounds(22))))
        self.assertEqual(self.click_to_open(app, moved(release_link_bounds(22))),
                         DOWNLOAD_HOST + INSTALLER_PATHS[21])
        self.assertEqual(place[2:], (810, 650))

    def test_copy_address_reaches_x_and_wayland_clients(self):
        app, size = self.launch_tiled()
        x, y, _, _ = panel_place(*size)

        def moved(bounds):
            return (bounds[0] + x, bounds[1] + y, bounds[2], bounds[3])

        # Ctrl+C on the armed link, its keys through the X server.
        self.click(app, centre(moved(generate_button_bounds(9))))  # arms link9 and focuses btn9
        run("xdotool", "key", "--delay", "30", "Tab", "ctrl+c")
        address = DOWNLOAD_HOST + INSTALLER_PATHS[8]
        wait_for(lambda: clipboards() == (address, address), timeout=10,
                 what=lambda: f"{address} for X and Wayland clients (have {clipboards()})")

        # The menu's Copy Address, the second of its two items; the menu follows
        # the pointer on a timer, so the pointer rests on the item first. Read
        # by X clients only: the menu takes sway's focus, which a seat with no
        # keyboard, as here, does not give back, and wlroots lets no X client
        # set the Wayland clipboard while no X window has the focus.
        self.click(app, centre(moved(generate_button_bounds(10))))
        self.click(app, centre(moved(release_link_bounds(10))), button=3)
        menu = wait_for(lambda: (windows_named(app, "menu") or [None])[0], timeout=10, what="the context menu")
        mx, my, mw, mh = window_geometry(menu)
        self.click_at((mx + mw // 2, my + mh * 3 // 4), settle=0.3)
        address = DOWNLOAD_HOST + INSTALLER_PATHS[9]
        wait_for(lambda: clipboards()[0] == address, timeout=10,
                 what=lambda: f"{address} for X clients (have {clipboards()})")
        # Copying opened nothing.
        self.assertEqual(app.opened(), [])

    def test_floating_it_keeps_its_limits(self):
        app, _ = self.launch_tiled()
        sway(f"[pid={app.pid}]", "floating", "enable")
        def inside_limits():
            width, height = app.content_size()
            return LIMITS[0] <= width <= LIMITS[2] and LIMITS[1] <= height <= LIMITS[3]
        wait_for(inside_limits, timeout=10, what=lambda: f"a floating size in the limits (is {app.content_size()})")
        self.assertEqual(app.size_hints(), LIMITS)

    def test_the_compositors_close_ends_the_process_with_status_zero(self):
        app, _ = self.launch_tiled()
        sway(f"[pid={app.pid}]", "kill")
        self.assertEndsCleanly(app)


@unittest.skipUnless(SWAY_MSG and desktop_scale() > 1, "needs sway and a scaled desktop")
class ScaledSwayTests(SwayTestCase):
    """Runs at the factor with-sway.sh --scale announces to XWayland's clients."""

    def setUp(self):
        self.factor = desktop_scale()

    def launch_tiled_scaled(self):
        """The program in its tile, drawn at the factor; the content's size and
        the panel's place in it, in device pixels."""
        # Wider than the window may be at the factor: the tile's size.
        return self.launch_drawn_at(self.factor, lambda size: size[0] > LIMITS[2] * self.factor)

    def test_tiled_the_panel_is_drawn_at_the_factor_centred_with_the_fill_around_it(self):
        _, (width, height), (x, y, w, h) = self.launch_tiled_scaled()
        self.assertEqual((w, h), scaled(LIMITS[2:], self.factor))
        self.assertLessEqual(abs(x + w / 2 - width / 2), self.factor)
        self.assertLessEqual(abs(y + h / 2 - height / 2), self.factor)

    def test_generate_then_download_at_the_scaled_place_opens_the_installer(self):
        app, _, (x, y, _, _) = self.launch_tiled_scaled()
        f = self.factor

        def at_scale(bounds):
            bx, by, bw, bh = scaled(bounds, f)
            return (bx + x, by + y, bw, bh)

        self.click(app, centre(at_scale(generate_button_bounds(27))))
        self.assertEqual(self.click_to_open(app, at_scale(release_link_bounds(27))),
                         DOWNLOAD_HOST + INSTALLER_PATHS[26])

    def test_floating_it_keeps_its_limits_at_the_factor(self):
        app, _, _ = self.launch_tiled_scaled()
        limits = scaled(LIMITS, self.factor)
        sway(f"[pid={app.pid}]", "floating", "enable")

        def inside_limits():
            width, height = app.content_size()
            return limits[0] <= width <= limits[2] and limits[1] <= height <= limits[3]
        wait_for(inside_limits, timeout=10, what=lambda: f"a floating size in {limits} (is {app.content_size()})")
        self.assertEqual(app.size_hints(), limits)


@unittest.skipUnless(SWAY_MSG, "needs sway")
class CompositorEndTests(SwayTestCase):
    """Ends the session: a run of its own."""

    def test_the_compositor_ending_ends_the_process_with_status_one_and_one_line(self):
        app, _ = self.launch_tiled()
        self.assertEndsWithCompositor(app, int(os.environ["WITH_SWAY_PID"]))


if __name__ == "__main__":
    unittest.main()

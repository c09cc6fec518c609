"""The window under a tiling window manager (with-xvfb.sh --wm=i3), which gives
it the size of its tile whatever its limits say: the panel is held to its
limits and centred, whole, with its fill colour around it, or cut alike on both
sides where the tile is narrower; clicks reach its widgets at their moved
place."""

import subprocess
import unittest

from harness import (DOWNLOAD_HOST, INSTALLER_PATHS, AppTestCase, centre, generate_button_bounds,
                     release_link_bounds, wait_for)
from xdesktop import LIMITS, WINDOW_MANAGER, artwork_samples, panel_place, wait_panel_shown


def moved(bounds, place):
    x, y, w, h = bounds
    return (x + place[0], y + place[1], w, h)


@unittest.skipIf(WINDOW_MANAGER != "i3", "needs a tiling window manager")
class TiledWindowTests(AppTestCase):
    def launch_tiled(self, other_window=False):
        if other_window:
            # A second window first, so that the program's tile is half the screen's width.
            other = subprocess.Popen(["xlogo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(lambda: (other.kill(), other.wait()))
            wait_for(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^xlogo$"],
                                            capture_output=True).returncode == 0, what="xlogo's window")
        app = self.launch(content=None, framed=False)
        # The layout's size, not the one asked for; the tile stays put from then on.
        size = wait_for(lambda: (lambda s: s if s != (800, 620) else None)(app.content_size()), timeout=10,
                        what=lambda: f"the tiled size (is {app.content_size()})")
        return app, size

    def test_the_panel_is_whole_and_centred_with_the_fill_around_it(self):
        app, (width, height) = self.launch_tiled()
        place = panel_place(width, height)
        self.assertGreater(width, LIMITS[2], "the tile is no wider than the window may be")
        self.assertGreater(height, LIMITS[3], "the tile is no taller than the window may be")
        self.assertEqual(wait_panel_shown(app, artwork_samples(1)), place)

    def test_generate_then_download_at_the_moved_place_opens_the_installer(self):
        app, size = self.launch_tiled()
        place = panel_place(*size)
        app.click(*centre(moved(generate_button_bounds(12), place)))
        self.assertEqual(app.click_to_open(moved(release_link_bounds(12), place)),
                         DOWNLOAD_HOST + INSTALLER_PATHS[11])

    def test_in_a_narrower_tile_the_panel_is_cut_alike_on_both_sides(self):
        app, (width, height) = self.launch_tiled(other_window=True)
        self.assertLess(width, LIMITS[0], "the tile is not narrower than the panel")
        place = panel_place(width, height)
        left, right = -place[0], place[2] - width + place[0]
        self.assertLessEqual(abs(left - right), 1)
        samples = [s for s in artwork_samples(1, count=40) if 0 <= s[0][0] + place[0] < width]
        self.assertGreaterEqual(len(samples), 8, "too few samples inside the tile")
        self.assertEqual(wait_panel_shown(app, samples), place)

        # The middle column stays whole and takes clicks where it is shown.
        app.click(*centre(moved(generate_button_bounds(15), place)))
        self.assertEqual(app.click_to_open(moved(release_link_bounds(15), place)),
                         DOWNLOAD_HOST + INSTALLER_PATHS[14])

    def test_close_request_ends_the_process_with_status_zero(self):
        app, _ = self.launch_tiled()
        app.close_via_window_manager()
        self.assertEndsCleanly(app)


if __name__ == "__main__":
    unittest.main()

"""Load and faults: random clicks and resizes, no browser at all."""

import os
import random
import subprocess
import tempfile
import time

from browsers import SYSTEM_BROWSER, failing_browsers, without_system_browser
from harness import (DOWNLOAD_HOST, FIXED_TARGETS, INFO_LINKS, INSTALLER_PATHS, AppTestCase, generate_button_bounds,
                     release_link_bounds, run, wait_for)

SEED = int(os.environ.get("VELTRANE_STRESS_SEED", "20261222"))
ALLOWED = {DOWNLOAD_HOST + path for path in INSTALLER_PATHS} | FIXED_TARGETS


class StressTests(AppTestCase):
    def test_random_clicks_and_resizes(self):
        rng = random.Random(SEED)
        app = self.launch()
        clicks = 0
        while clicks < 2000:
            # A batch of clicks in one xdotool call, then a resize within or beyond the limits.
            batch = []
            width, height = app.content_size()
            for _ in range(40):
                # One click in eight is a right click, which may open a link's context menu.
                button = "3" if rng.randrange(8) == 0 else "1"
                batch += ["mousemove", "--window", app.window, str(rng.randrange(width)),
                          str(rng.randrange(height)), "mousedown", button, "mouseup", button]
            run("xdotool", *batch, timeout=60)
            clicks += 40
            app.request_size(rng.randrange(600, 1000), rng.randrange(450, 800))
            self.assertIsNone(app.process.poll(), f"veltrane died after {clicks} clicks (seed {SEED})")

        # On a loaded machine the program may still be working through the clicks:
        # wait until it has stopped opening links, then it must still answer.
        settle_until = time.monotonic() + 120
        count, stable_since = len(app.opened()), time.monotonic()
        while time.monotonic() - stable_since < 3 and time.monotonic() < settle_until:
            time.sleep(0.2)
            if len(app.opened()) != count:
                count, stable_since = len(app.opened()), time.monotonic()
        # A context menu left open takes the next click: close it on an empty spot.
        app.click(200, 30)
        menus = ("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name", "^menu$")
        wait_for(lambda: not run(*menus, check=False).stdout.split(), timeout=10, what="no open context menu")
        before = len(app.opened())
        self.assertEqual(app.click_to_open(INFO_LINKS[6][1]), INFO_LINKS[6][2])
        self.assertEqual(len(app.opened()), before + 1)

        opened = app.opened()
        self.assertGreater(len(opened), 0)
        unexpected = [a for a in opened if a not in ALLOWED]
        self.assertEqual(unexpected, [], f"seed {SEED}")

        wait_for(lambda: not app.zombies(), timeout=20, what=lambda: f"no defunct children (have {app.zombies()})")
        w, h = app.content_size()
        self.assertTrue(800 <= w <= 810 and 620 <= h <= 650, (w, h))
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_no_browser_on_path_leaves_the_program_responsive(self):
        empty = tempfile.TemporaryDirectory()
        self.addCleanup(empty.cleanup)
        # The system's browser alternative is tried by its absolute path whatever PATH says.
        wrapper = without_system_browser(failing_browsers(tempfile.mkdtemp(dir=empty.name)))
        if wrapper is None:
            self.skipTest(f"{SYSTEM_BROWSER} exists and cannot be replaced in a mount namespace here")
        app = self.launch(browser=False, env={"PATH": empty.name}, wrapper=wrapper)
        for n in (1, 15, 30):
            app.click_bounds(generate_button_bounds(n))
            app.click_bounds(release_link_bounds(n))
            app.click_bounds(release_link_bounds(n))
        app.click_bounds(INFO_LINKS[0][1])

        # Still responsive: it follows a resize and quits on request.
        app.request_size(810, 650)
        wait_for(lambda: app.content_size() == (810, 650), timeout=5, what="the resize")
        wait_for(lambda: not app.zombies(), timeout=10, what="no defunct children")
        app.close_via_window_manager()
        self.assertEndsCleanly(app)


def window_pixels(app):
    """The content window's pixels as (width, height, RGB bytes), read from the X server."""
    width, height = app.content_size()
    data = subprocess.run(["import", "-window", app.window, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True, timeout=30).stdout
    return width, height, data


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return tuple(data[i:i + 3])


class UndecodableArtworkTests(AppTestCase):
    """A build whose embedded artwork cannot be decoded."""

    def test_window_shows_the_fill_and_all_widgets_and_works(self):
        app = self.launch(binary=os.environ["VELTRANE_OTHER_BINARY"])
        fill = (0xe3, 0xe3, 0xe3)
        # The first frame may not be drawn yet when the window appears.
        image = wait_for(lambda: (lambda i: i if pixel(i, 799, 618) == fill else None)(window_pixels(app)),
                         timeout=10, what="the first painted frame")
        # Where the artwork would draw its header, captions and grid lines: only the fill.
        for point in [(10, 10), (400, 50), (30, 130), (150, 165), (400, 165), (266, 300), (400, 600), (799, 618)]:
            self.assertEqual(pixel(image, *point), fill, point)
        # Every Generate button still draws its own blue (0xff0090ff, toned down by the
        # look-and-feel) over the fill.
        for n in range(1, 31):
            x, y, w, h = generate_button_bounds(n)
            r, g, b = pixel(image, x + 6, y + h // 2)
            self.assertTrue(b == 255 and r < 40 and 130 <= g <= 170, (n, (r, g, b)))

        host = os.environ["VELTRANE_OTHER_DOWNLOAD_HOST"]
        app.click_bounds(generate_button_bounds(7))
        self.assertEqual(app.click_to_open(release_link_bounds(7)), host + INSTALLER_PATHS[6])
        self.assertEqual(app.click_to_open(INFO_LINKS[3][1]), INFO_LINKS[3][2])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

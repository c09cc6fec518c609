"""Load and faults: random clicks and resizes, no browser at all."""

import os
import random
import tempfile
import time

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
                batch += ["mousemove", "--window", app.window, str(rng.randrange(width)),
                          str(rng.randrange(height)), "mousedown", "1", "mouseup", "1"]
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
        app = self.launch(browser=False, env={"PATH": empty.name})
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

"""The window's first frame is complete and the only one until something
changes, counted from outside through the X server by the window watcher
(RECORD sees every image request the program sends to its window once it is
viewable; see bench/WindowWatcher.cpp).

Nothing changes after the first frame, with or without a window manager: a
window manager gives the window the keyboard focus once it has framed it, and
the first frame already showed the control that takes it with its ring. The
watcher then closes the window as a window manager does: the program sends
no event on its way out."""

import csv
import os
import subprocess
import tempfile
import unittest

from harness import BINARY

WATCHER = os.environ.get("VELTRANE_WINDOW_WATCHER", "")
RUNS = 5
WINDOW_PIXELS = 800 * 620


class FirstFrameTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory(prefix="veltrane-frames-") as tmp:
            out = os.path.join(tmp, "runs.tsv")
            # The watcher closes each window as a window manager does, and waits for the exit.
            # Its recording starts asynchronously, so its first run may see nothing: one
            # warm-up run, the watcher's default, goes before the counted ones.
            subprocess.run([WATCHER, "--runs", str(RUNS), "--warmup", "1", "--quiet-ms", "500", "--out", out,
                            "--", "veltrane", BINARY], check=False, timeout=120, stdout=subprocess.DEVNULL)
            with open(out) as f:
                rows = list(csv.DictReader(f, delimiter="\t"))
        # The warm-up run is written first; only the counted ones are judged.
        cls.rows = rows[1:] if len(rows) == RUNS + 1 else []

    def each_run(self):
        self.assertEqual(len(self.rows), RUNS)
        for row in self.rows:
            with self.subTest(run=row["run"]):
                self.assertEqual(row["status"], "ok")
                yield row

    def test_one_complete_frame_until_settled(self):
        for row in self.each_run():
            self.assertEqual((int(row["width"]), int(row["height"])), (800, 620))
            # One request, the whole window: the focus given later draws nothing.
            self.assertEqual((int(row["draw_requests"]), int(row["drawn_pixels"])), (1, WINDOW_PIXELS))

    def test_closing_asks_the_window_manager_for_nothing(self):
        # Between the close request and the exit the program sends no event: none
        # asking to activate the window it is taking down (_NET_ACTIVE_WINDOW).
        for row in self.each_run():
            self.assertEqual(int(row["send_events_after_close"]), 0)


if __name__ == "__main__":
    unittest.main()

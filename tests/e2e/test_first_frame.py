"""The window's first frame is complete and the only one until something
changes, counted from outside through the X server by the window watcher
(RECORD sees every image request the program sends to its window once it is
viewable; see bench/WindowWatcher.cpp).

Nothing changes after the first frame, with or without a window manager: a
window manager gives the window the keyboard focus once it has framed it, and
the first frame already showed the control that takes it with its ring."""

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
    def watch(self, runs):
        with tempfile.TemporaryDirectory(prefix="veltrane-frames-") as tmp:
            out = os.path.join(tmp, "runs.tsv")
            # The watcher closes each window as a window manager does, and waits for the exit.
            # Its recording starts asynchronously, so its first run may see nothing: one
            # warm-up run, the watcher's default, goes before the counted ones.
            subprocess.run([WATCHER, "--runs", str(runs), "--warmup", "1", "--quiet-ms", "500", "--out", out,
                            "--", "veltrane", BINARY], check=False, timeout=120, stdout=subprocess.DEVNULL)
            with open(out) as f:
                rows = list(csv.DictReader(f, delimiter="\t"))
            # The warm-up run is written first; only the counted ones are judged.
            self.assertEqual(len(rows), runs + 1)
            return rows[1:]

    def test_one_complete_frame_until_settled(self):
        rows = self.watch(RUNS)
        self.assertEqual(len(rows), RUNS)
        for row in rows:
            with self.subTest(run=row["run"]):
                self.assertEqual(row["status"], "ok")
                self.assertEqual((int(row["width"]), int(row["height"])), (800, 620))
                # One request, the whole window: the focus given later draws nothing.
                self.assertEqual((int(row["draw_requests"]), int(row["drawn_pixels"])), (1, WINDOW_PIXELS))


if __name__ == "__main__":
    unittest.main()

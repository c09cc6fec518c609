"""The real window under a window manager: appearance, links, limits, closing."""

import os
import subprocess
import unittest

from harness import (BINARY, INFO_LINKS, AppTestCase, release_link_bounds, run, wait_for)
from xdesktop import launch_centred


class WindowTests(AppTestCase):
    def test_window_opens_titled_sized_and_centred(self):
        app = launch_centred(self.launch)
        self.assertEqual(app.content_size(), (800, 620))
        self.assertEqual(run("xdotool", "getwindowname", app.window).stdout.strip(), "Veltrane")

    def test_size_limits_reach_the_window_manager_unchanged(self):
        app = self.launch()
        # The framework rewrites the hints when it moves the window; they settle at once.
        wait_for(lambda: app.size_hints() == (800, 620, 810, 650), timeout=5,
                 what=f"the content limits (have {app.size_hints()})")

    def test_content_stays_within_limits_when_resized(self):
        app = self.launch()
        # (requested, expected content size) in order; each starts from the last.
        cases = [
            ((500, 400), (800, 620)),
            ((1000, 1000), (810, 650)),
            ((805, 630), (805, 630)),
            ((799, 619), (800, 620)),
            ((811, 651), (810, 650)),
            ((100, 100), (800, 620)),
        ]
        for requested, expected in cases:
            with self.subTest(requested=requested):
                app.request_size(*requested)
                wait_for(lambda: app.content_size() == expected, timeout=5,
                         what=f"content {expected} after asking for {requested} (is {app.content_size()})")
                # The framework drops the limits while it moves the window itself,
                # and the size-hint helper puts them back as soon as it sees that.
                wait_for(lambda: app.size_hints() == (800, 620, 810, 650), timeout=5,
                         what=lambda: f"the limits back in the hints (are {app.size_hints()})")

    def test_informational_links_open_exactly_their_addresses(self):
        app = self.launch()
        for name, bounds, address in INFO_LINKS:
            with self.subTest(link=name):
                self.assertEqual(app.click_to_open(bounds), address)
        self.assertEqual(app.opened(), [address for _, _, address in INFO_LINKS])

    def test_caption_links_open_from_anywhere_inside_them(self):
        app = self.launch()
        x, y, w, h = INFO_LINKS[0][1]
        corners = [(x + 1, y + 1), (x + w - 2, y + 1), (x + 1, y + h - 2), (x + w - 2, y + h - 2)]
        for point in corners:
            app.click(*point)
        self.assertEqual(app.wait_opened(4), [INFO_LINKS[0][2]] * 4)

    def test_unarmed_release_link_opens_nothing(self):
        app = self.launch()
        app.click_bounds(release_link_bounds(1))
        app.click_bounds(release_link_bounds(30))
        # A link that does open something marks the point where earlier clicks are done.
        app.click_bounds(INFO_LINKS[4][1])
        self.assertEqual(app.wait_all_opened(INFO_LINKS[4][2]), [INFO_LINKS[4][2]])

    def test_close_request_ends_the_process_with_status_zero(self):
        app = self.launch()
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_command_line_arguments_change_nothing(self):
        # --help and --version count only as the first argument.
        app = self.launch(args=("-v", "document.txt", "--help", "https://example.com/"))
        self.assertEqual(app.content_size(), (800, 620))
        app.click_bounds(INFO_LINKS[1][1])
        self.assertEqual(app.wait_opened(1), [INFO_LINKS[1][2]])
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_second_launch_opens_an_independent_window(self):
        first = self.launch()
        second = self.launch()
        self.assertNotEqual(first.pid, second.pid)
        self.assertNotEqual(first.window, second.window)

        second.close_via_window_manager()
        self.assertEndsCleanly(second)

        # The first copy is untouched and still works.
        self.assertIsNone(first.process.poll())
        first.click_bounds(INFO_LINKS[2][1])
        self.assertEqual(first.wait_opened(1), [INFO_LINKS[2][2]])
        first.close_via_window_manager()
        self.assertEndsCleanly(first)


class NoDisplayTests(unittest.TestCase):
    """Runs without any X server; the harness's DISPLAY is not used."""

    def run_without(self, display):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        if display is not None:
            env["DISPLAY"] = display
        return subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=20)

    def test_missing_display_is_reported_in_one_line_with_status_one(self):
        for display in (None, "", ":97", "nosuchhost:0"):
            with self.subTest(display=display):
                result = self.run_without(display)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertIn("display", lines[0])
                if display:
                    self.assertIn(display, lines[0])
                else:
                    self.assertIn("DISPLAY", lines[0])


if __name__ == "__main__":
    unittest.main()

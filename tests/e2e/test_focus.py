"""The keyboard without a mouse: where the focus starts, the keys that press,
and the ring that shows the focused widget, read back from the X server's pixels."""

import subprocess
import time
import unittest

from harness import (AUTHOR_PAGE_ADDRESS, AppTestCase, DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, LEGAL_PAGE,
                     PRODUCT_PAGE, WINDOWS_PAGE, generate_button_bounds, release_link_bounds, run, wait_for)

INFO_BOUNDS = {name: bounds for name, bounds, _ in INFO_LINKS}

# Tabs from the first control ("Terms of Use") to each widget, in the reading order.
TABS_TO = {"termsLink": 0, "trademarksLink": 1, "productLink": 2, "windowsLink": 3, "btn1": 4, "link1": 5,
           "btn2": 6, "creditLink": 66}

# How far round a widget the ring is looked for, and what counts as a change
# of colour rather than antialiasing.
RING_MARGIN = 4
STRONG_CHANGE = 96


class FocusTests(AppTestCase):
    def keys(self, *names):
        run("xdotool", "key", "--delay", "40", *names)

    def launch_focused(self):
        """Starts the program and waits until its window has the keyboard."""
        app = self.launch()
        wait_for(lambda: run("xdotool", "getwindowfocus").stdout.strip() == app.window, timeout=10,
                 what="the window to take the keyboard")
        return app

    def test_keys_press_without_a_click_first(self):
        # (keys from the start, what each Return or Space opens); the focus starts on "Terms of Use".
        cases = [
            (["Return"], [LEGAL_PAGE]),
            (["space"], [LEGAL_PAGE]),
            (["Tab", "Tab", "Return"], [PRODUCT_PAGE]),
            (["Tab", "Tab", "Tab", "space"], [WINDOWS_PAGE]),
            # Generate with Space, its link with Return, and the other way round.
            (["Tab"] * 4 + ["space", "Tab", "Return"], [DOWNLOAD_HOST + INSTALLER_PATHS[0]]),
            (["Tab"] * 6 + ["Return", "Tab", "space"], [DOWNLOAD_HOST + INSTALLER_PATHS[1]]),
            # An unarmed link opens nothing, whichever key presses it.
            (["Tab"] * 5 + ["space", "Return", "shift+Tab", "shift+Tab", "shift+Tab", "Return"], [PRODUCT_PAGE]),
            (["shift+Tab", "space"], [AUTHOR_PAGE_ADDRESS]),
        ]
        for keys, expected in cases:
            with self.subTest(keys=" ".join(keys)):
                app = self.launch_focused()
                time.sleep(0.3)
                # Taking the focus pressed nothing.
                self.assertEqual(app.opened(), [])
                self.keys(*keys)
                self.assertEqual(app.wait_opened(len(expected)), expected)
                time.sleep(0.3)
                self.assertEqual(app.opened(), expected)
                app.close_via_window_manager()
                self.assertEndsCleanly(app)

    def screenshot(self, app, bounds):
        """The RGB bytes of a panel area, from the X server's screen."""
        x0, y0, _, _ = app.geometry()
        x, y, w, h = bounds
        return subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x0 + x}+{y0 + y}", "-depth", "8",
                               "rgb:-"], check=True, capture_output=True, timeout=20).stdout

    def strong_changes(self, before, after):
        return sum(1 for i in range(0, min(len(before), len(after)), 3)
                   if max(abs(before[i + c] - after[i + c]) for c in range(3)) >= STRONG_CHANGE)

    def test_the_focused_widget_has_a_ring(self):
        widgets = {
            "termsLink": INFO_BOUNDS["termsLink"],
            "windowsLink": INFO_BOUNDS["windowsLink"],
            "btn1": generate_button_bounds(1),
            "link1": release_link_bounds(1),
            "creditLink": INFO_BOUNDS["creditLink"],
        }

        def around(bounds):
            x, y, w, h = bounds
            return (max(0, x - RING_MARGIN), max(0, y - RING_MARGIN), w + 2 * RING_MARGIN, h + 2 * RING_MARGIN)

        app = self.launch_focused()
        time.sleep(0.5)
        # Unfocused looks, taken with the focus on "Trademarks"; then the focus goes to each in turn.
        self.keys("Tab")
        time.sleep(0.3)
        unfocused = {name: self.screenshot(app, around(b)) for name, b in widgets.items()}

        position = TABS_TO["trademarksLink"]
        for name, bounds in sorted(widgets.items(), key=lambda item: TABS_TO[item[0]]):
            with self.subTest(widget=name):
                steps = TABS_TO[name] - position
                self.keys(*(["Tab"] * steps if steps >= 0 else ["shift+Tab"] * -steps))
                position = TABS_TO[name]
                time.sleep(0.3)
                focused = self.screenshot(app, around(bounds))
                _, _, w, h = bounds
                # At least a line of strongly changed pixels all round the widget.
                self.assertGreaterEqual(self.strong_changes(unfocused[name], focused), 2 * (w + h), name)

        # The ring leaves with the focus: every widget looks as it did.
        self.keys(*(["Tab"] * (TABS_TO["creditLink"] - position + 2)))  # round past the start to "Trademarks"
        time.sleep(0.3)
        for name, bounds in widgets.items():
            with self.subTest(widget=name, after="focus left"):
                self.assertEqual(self.strong_changes(unfocused[name], self.screenshot(app, around(bounds))), 0)

        app.close_via_window_manager()
        self.assertEndsCleanly(app)


if __name__ == "__main__":
    unittest.main()

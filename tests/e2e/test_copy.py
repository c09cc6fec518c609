"""Copying an installer's address, and the message when no browser starts.

Right clicks and keys through the X server, the clipboard read back by xclip
as another program would, and browsers that fail (browsers.py), so that no
real browser ever starts.
"""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from browsers import FALLBACK_NAMES, SYSTEM_BROWSER, failing_browsers, without_system_browser
from harness import (AUTHOR_PAGE_ADDRESS, DOWNLOAD_HOST, INFO_LINKS, INSTALLER_PATHS, AppTestCase, centre,
                     children_of, generate_button_bounds, release_link_bounds, run, wait_for)
from xdesktop import screen_size

FAILURE_TITLE = "Browser Not Started"

# The failure window's content: 480 x 176, its two buttons along the bottom.
FAILURE_SIZE = (480, 176)
COPY_BUTTON = (216, 132, 120, 28)
CLOSE_BUTTON = (344, 132, 120, 28)

CREDIT_LINK = INFO_LINKS[6]


def installer(n):
    return DOWNLOAD_HOST + INSTALLER_PATHS[n - 1]


def clipboard():
    """The CLIPBOARD selection as another program reads it; None when nobody holds one."""
    result = run("xclip", "-o", "-selection", "clipboard", check=False, timeout=10)
    return result.stdout if result.returncode == 0 else None


def set_clipboard(text):
    # xclip stays behind to serve the selection until someone else takes it.
    subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text, text=True, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
    wait_for(lambda: clipboard() == text, timeout=5, what="the marker on the clipboard")


def windows_named(app, name):
    result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name", f"^{name}$",
                 check=False)
    return result.stdout.split()


def window_geometry(window):
    info = run("xwininfo", "-id", window).stdout
    values = {}
    for line in info.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(value)
    return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])


def click_in(window, bounds, button=1, settle=0.0):
    x, y = centre(bounds)
    run("xdotool", "mousemove", "--window", window, str(x), str(y), "sleep", str(settle), "click", str(button))


def gray_image(window):
    """(width, one byte per pixel) of a window as the X server holds it."""
    width = window_geometry(window)[2] if window != "root" else screen_size()[0]
    data = subprocess.run(["import", "-window", window, "-depth", "8", "gray:-"], check=True, capture_output=True,
                          timeout=30).stdout
    return width, data


def keys(*names):
    run("xdotool", "key", "--delay", "30", *names)


class MenuTestCase(AppTestCase):
    def open_menu(self, app, how):
        # What the screen showed before: a menu window shows it until the program has
        # drawn into it, since the framework's windows have no background of their own.
        self.screen_before = gray_image("root")
        how()
        return wait_for(lambda: (windows_named(app, "menu") or [None])[0], timeout=10, what="the context menu")

    def menu_closed(self, app):
        wait_for(lambda: not windows_named(app, "menu"), timeout=10, what="the menu to close")

    @staticmethod
    def choose(menu, index):
        # The menu follows the pointer on a timer: it has to rest on the item first.
        click_in(menu, MenuTestCase.item_bounds(menu, index), settle=0.3)

    @staticmethod
    def item_bounds(menu, index, count=2):
        _, _, width, height = window_geometry(menu)
        row = height // count
        return (0, row * index, width, row)

    def drawn_menu(self, menu):
        """The menu's pixels once the program has drawn it: unlike the screen beneath, and steady."""
        x, y, width, height = window_geometry(menu)
        screen_width, screen = self.screen_before
        beneath = b"".join(screen[(y + row) * screen_width + x:(y + row) * screen_width + x + width]
                           for row in range(height))
        last = [None]

        def drawn():
            _, now = gray_image(menu)
            steady, last[0] = now == last[0], now
            return now if steady and now != beneath else None

        return width, wait_for(drawn, timeout=10, interval=0.1, what="the menu to be drawn")

    def assert_items_enabled(self, menu, enabled, count=2):
        # The brightest pixel of each item's row is its text, drawn dimmer when disabled.
        width, pixels = self.drawn_menu(menu)
        row = len(pixels) // width // count
        brightness = [max(pixels[index * row * width:(index + 1) * row * width]) for index in range(count)]
        for index, value in enumerate(brightness):
            if enabled:
                self.assertGreater(value, 220, (index, brightness))
            else:
                self.assertLess(value, 200, (index, brightness))


class CopyTests(MenuTestCase):
    def test_right_click_menu_on_unarmed_armed_and_informational_links(self):
        app = self.launch()
        link7 = release_link_bounds(7)
        # (what is clicked, whether it has an address, the address)
        cases = [("unarmed link7", link7, None), ("armed link7", link7, installer(7)),
                 ("creditLink", CREDIT_LINK[1], AUTHOR_PAGE_ADDRESS),
                 ("productLink", INFO_LINKS[0][1], INFO_LINKS[0][2])]
        for name, bounds, address in cases:
            with self.subTest(link=name):
                if name == "armed link7":
                    app.click_bounds(generate_button_bounds(7))
                set_clipboard("marker")
                menu = self.open_menu(app, lambda: click_in(app.window, bounds, button=3))
                self.assert_items_enabled(menu, address is not None)

                # Copy Address: the exact address, or nothing at all when disabled.
                self.choose(menu, 1)
                if address is None:
                    time.sleep(0.3)
                    self.assertEqual(clipboard(), "marker")
                    keys("Escape")
                else:
                    wait_for(lambda: clipboard() == address, timeout=5,
                             what=lambda: f"{address} on the clipboard (have {clipboard()!r})")
                self.menu_closed(app)

        # None of the right clicks opened a link.
        app.click_bounds(INFO_LINKS[5][1])
        self.assertEqual(app.wait_opened(1), [INFO_LINKS[5][2]])

    def test_a_menu_opened_after_a_rest_stays_open(self):
        # After a few seconds without input, openbox answers the click that opens
        # the menu with a configure event that moves nothing; the framework took
        # it for the title bar being dragged and closed the menu at once.
        app = self.launch()
        link_centre = centre(release_link_bounds(3))
        openers = {"right click": lambda: click_in(app.window, release_link_bounds(3), button=3),
                   "Shift+F10": lambda: keys("shift+F10")}
        # Shift+F10 on the focused link, the first one ("Terms of Use").
        for name, opener in openers.items():
            with self.subTest(opener=name):
                run("xdotool", "mousemove", "--window", app.window, *map(str, link_centre))
                time.sleep(4)
                self.open_menu(app, opener)
                time.sleep(1)
                self.assertTrue(windows_named(app, "menu"), "the menu closed by itself")
                keys("Escape")
                self.menu_closed(app)

    def test_open_in_browser_opens_the_address_as_a_click_does(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(22))
        menu = self.open_menu(app, lambda: click_in(app.window, release_link_bounds(22), button=3))
        self.choose(menu, 0)
        self.assertEqual(app.wait_opened(1), [installer(22)])
        self.menu_closed(app)

    def test_keyboard_copy_and_menu_on_a_focused_link(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(14))  # arms link14 and focuses btn14
        keys("Tab")  # link14

        set_clipboard("marker")
        keys("ctrl+c")
        wait_for(lambda: clipboard() == installer(14), timeout=5, what="Ctrl+C to copy the address")

        for opener in ("Menu", "shift+F10"):
            with self.subTest(key=opener):
                set_clipboard("marker")
                menu = self.open_menu(app, lambda: keys(opener))
                self.assert_items_enabled(menu, True)
                # The menu below the link, and its keys: down to Copy Address, Return.
                link_x, link_y, _, _ = release_link_bounds(14)
                window_x, window_y, _, _ = app.geometry()
                menu_x, menu_y, _, _ = window_geometry(menu)
                self.assertEqual((menu_x, menu_y >= window_y + link_y + 24), (window_x + link_x, True))
                keys("Down", "Down", "Return")
                wait_for(lambda: clipboard() == installer(14), timeout=5, what="the address from the menu")
                self.menu_closed(app)

        # An unarmed link: Ctrl+C leaves the clipboard alone, its menu offers nothing.
        keys("Tab", "Tab")  # btn15, link15
        set_clipboard("marker")
        keys("ctrl+c")
        time.sleep(0.3)
        self.assertEqual(clipboard(), "marker")
        menu = self.open_menu(app, lambda: keys("Menu"))
        self.assert_items_enabled(menu, False)
        keys("Escape")
        self.menu_closed(app)
        self.assertEqual(app.opened(), [])

    def test_quitting_with_the_menu_open_ends_with_zero(self):
        for name, quit in (("close request", lambda app: app.close_via_window_manager()),
                           ("SIGTERM", lambda app: app.send_signal(signal.SIGTERM))):
            with self.subTest(path=name):
                app = self.launch()
                app.click_bounds(generate_button_bounds(9))
                self.open_menu(app, lambda: click_in(app.window, release_link_bounds(9), button=3))
                quit(app)
                self.assertEndsCleanly(app)
                self.assertEqual(app.opened(), [])


class LaunchFailureTests(MenuTestCase):
    def failing_app(self, **browser):
        tmp = tempfile.TemporaryDirectory(prefix="veltrane-browsers-")
        self.addCleanup(tmp.cleanup)
        recorder = failing_browsers(tmp.name, **browser)
        wrapper = without_system_browser(recorder)
        if wrapper is None:
            self.skipTest(f"{SYSTEM_BROWSER} exists and cannot be replaced in a mount namespace here")
        self.fallback_log = os.path.join(tmp.name, "fallback.log")
        env = {"PATH": tmp.name + os.pathsep + os.environ.get("PATH", ""), "VELTRANE_FALLBACK_LOG": self.fallback_log}
        return self.launch(browser=False, env=env, wrapper=wrapper)

    def browserless_app(self):
        empty = tempfile.TemporaryDirectory(prefix="veltrane-no-browser-")
        self.addCleanup(empty.cleanup)
        wrapper = without_system_browser(failing_browsers(tempfile.mkdtemp(dir=empty.name)))
        if wrapper is None:
            self.skipTest(f"{SYSTEM_BROWSER} exists and cannot be replaced in a mount namespace here")
        return self.launch(browser=False, env={"PATH": empty.name}, wrapper=wrapper)

    @staticmethod
    def failure_windows(app):
        # The framework replaces a new window's first X window while it sets up the
        # native title bar (as for the main window): only the framed one counts.
        return [w for w in windows_named(app, FAILURE_TITLE)
                if app.content_size(w) == FAILURE_SIZE and app.frame_extents(w) is not None and app.is_managed(w)]

    def failure_window(self, app, timeout=10):
        window = wait_for(lambda: (self.failure_windows(app) or [None])[0], timeout=timeout,
                          what="the failure window")
        # The framework may still move it once the window manager has framed it.
        last = [None]

        def settled():
            now = window_geometry(window)
            steady, last[0] = now == last[0], now
            return steady

        wait_for(settled, timeout=10, interval=0.2, what="the failure window to settle")
        return window

    def assert_no_failure_window(self, app):
        # Once the launcher is reaped, any report would already be on its way.
        wait_for(lambda: not children_of(app.pid), timeout=20, what="the launcher to end")
        time.sleep(0.5)
        self.assertEqual(windows_named(app, FAILURE_TITLE), [])

    def test_a_failing_browser_or_none_at_all_shows_the_address(self):
        for name, start in (("xdg-open exits 3", self.failing_app), ("no browser on PATH", self.browserless_app)):
            with self.subTest(case=name):
                app = start()
                app.click_bounds(generate_button_bounds(26))
                app.click_bounds(release_link_bounds(26))
                window = self.failure_window(app)
                self.assertEqual(len(self.failure_windows(app)), 1)

                # Centred on the main window; the framework's placement of a framed window
                # may be off by the height of the window manager's title bar.
                x, y, w, h = window_geometry(window)
                mx, my, mw, mh = app.geometry()
                title_bar = app.frame_extents(window)[2]
                self.assertEqual((w, h), FAILURE_SIZE)
                self.assertLessEqual(abs((x + w // 2) - (mx + mw // 2)), 1)
                self.assertLessEqual(abs((y + h // 2) - (my + mh // 2)), title_bar)

                set_clipboard("marker")
                click_in(window, COPY_BUTTON)
                wait_for(lambda: clipboard() == installer(26), timeout=5,
                         what=lambda: f"the address on the clipboard (have {clipboard()!r})")
                click_in(window, CLOSE_BUTTON)
                wait_for(lambda: not windows_named(app, FAILURE_TITLE), timeout=5, what="the window to close")

                if start == self.failing_app:
                    self.assertEqual(app.opened(), [installer(26)])
                    with open(self.fallback_log) as f:
                        tried = [line.split(" ", 1) for line in f.read().splitlines()]
                    self.assertEqual(tried, [[n, installer(26)] for n in FALLBACK_NAMES])
                app.close_via_window_manager()
                self.assertEndsCleanly(app)

    def test_the_window_takes_the_keyboard_return_copies_and_escape_closes(self):
        app = self.failing_app()
        app.click_bounds(generate_button_bounds(18))
        app.click_bounds(release_link_bounds(18))
        window = self.failure_window(app)
        wait_for(lambda: run("xdotool", "getactivewindow", check=False).stdout.strip() == window, timeout=5,
                 what="the failure window to take the focus")
        set_clipboard("marker")
        keys("Return")
        wait_for(lambda: clipboard() == installer(18), timeout=5, what="Return on Copy Address to copy")
        # Past Close to the address itself: Return still copies.
        set_clipboard("marker")
        keys("Tab", "Tab", "Return")
        wait_for(lambda: clipboard() == installer(18), timeout=5, what="Return on the address to copy")
        keys("Escape")
        wait_for(lambda: not windows_named(app, FAILURE_TITLE), timeout=5, what="Escape to close the window")
        self.assertIsNone(app.process.poll())

    def test_open_in_browser_from_the_menu_is_judged_like_a_click(self):
        app = self.failing_app()
        app.click_bounds(generate_button_bounds(12))
        menu = self.open_menu(app, lambda: click_in(app.window, release_link_bounds(12), button=3))
        self.choose(menu, 0)
        window = self.failure_window(app)
        self.assertEqual(app.opened(), [installer(12)])
        set_clipboard("marker")
        click_in(window, COPY_BUTTON)
        wait_for(lambda: clipboard() == installer(12), timeout=5, what="the address from the failure window")

    def test_quitting_with_the_window_open_ends_with_zero(self):
        app = self.failing_app()
        app.click_bounds(CREDIT_LINK[1])
        self.failure_window(app)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_a_browser_that_succeeds_or_runs_long_shows_nothing(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(3))
        self.assertEqual(app.click_to_open(release_link_bounds(3)), installer(3))
        self.assert_no_failure_window(app)

        # Failing only after it has run past the start-up period: a browser that ran.
        app = self.failing_app(delay=11)
        app.click_bounds(CREDIT_LINK[1])
        app.wait_opened(1)
        self.assert_no_failure_window(app)

    def test_two_links_clicked_50_ms_apart_name_the_failing_one(self):
        # Both run side by side; the older one ends first, failing or not, while the newer still runs.
        for failing, delays in ((5, {"delay": 0.3, "others_delay": 1.5}), (25, {"delay": 1, "others_delay": 0.3})):
            with self.subTest(failing=failing):
                app = self.failing_app(fail_only=installer(failing), **delays)
                for n in (5, 25):
                    app.click_bounds(generate_button_bounds(n))
                moves = []
                for n in (5, 25):
                    x, y = centre(release_link_bounds(n))
                    moves += ["mousemove", "--window", app.window, str(x), str(y), "click", "1", "sleep", "0.05"]
                run("xdotool", *moves)
                self.assertEqual(sorted(app.wait_opened(2)), sorted([installer(5), installer(25)]))

                window = self.failure_window(app)
                set_clipboard("marker")
                click_in(window, COPY_BUTTON)
                wait_for(lambda: clipboard() == installer(failing), timeout=5,
                         what=lambda: f"the failing address on the clipboard (have {clipboard()!r})")
                self.assert_no_failure_window_but(app, 1)
                app.close_via_window_manager()
                self.assertEndsCleanly(app)

    def assert_no_failure_window_but(self, app, count):
        wait_for(lambda: not children_of(app.pid), timeout=20, what="the launchers to end")
        time.sleep(0.5)
        self.assertEqual(len(self.failure_windows(app)), count)


if __name__ == "__main__":
    unittest.main()

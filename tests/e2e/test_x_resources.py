"""What the program holds in the X server stays flat while it runs: the windows
it opens and closes again give back all they took."""

from harness import INFO_LINKS, AppTestCase, centre, run, wait_for
from xdesktop import client_resources

CREDIT_LINK_BOUNDS = INFO_LINKS[6][1]
MENUS = 200


def menus_of(app):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name", "^menu$",
               check=False).stdout.split()


def open_and_close_menu(app, number):
    x, y = centre(CREDIT_LINK_BOUNDS)
    run("xdotool", "mousemove", "--window", app.window, str(x), str(y), "click", "3")
    wait_for(lambda: menus_of(app), timeout=20, what=f"context menu {number}")
    run("xdotool", "key", "Escape")
    wait_for(lambda: not menus_of(app), timeout=20, what=f"context menu {number} to close")


def steady_resources(app):
    """What the client holds once two readings a second apart agree."""
    last = [None]

    def steady():
        now = client_resources(app.window)
        agreed, last[0] = now == last[0], now
        return now if agreed else None

    return wait_for(steady, timeout=60, interval=1.0, what="the client's resources to settle")


class XResourceTests(AppTestCase):
    def test_context_menus_leave_nothing_in_the_x_server(self):
        app = self.launch()
        # What the framework makes once, for the first of its kind (the window's
        # graphics context at its first paint, the menu's font), stays.
        open_and_close_menu(app, 0)
        start = steady_resources(app)
        for i in range(MENUS):
            open_and_close_menu(app, i + 1)
        self.assertEqual(steady_resources(app), start)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

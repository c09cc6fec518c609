"""What the program holds in the X server stays flat while it runs: the windows
it opens and closes again give back all they took."""

from harness import INFO_LINKS, AppTestCase, centre, run, wait_for
from xdesktop import client_resources

CREDIT_LINK_BOUNDS = INFO_LINKS[6][1]
MENUS = 200


def menus_of(app):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name", "^menu$",
               check=False).stdout.split()


class XResourceTests(AppTestCase):
    def test_context_menus_leave_nothing_in_the_x_server(self):
        app = self.launch()
        x, y = centre(CREDIT_LINK_BOUNDS)
        start = client_resources(app.window)
        for i in range(MENUS):
            run("xdotool", "mousemove", "--window", app.window, str(x), str(y), "click", "3")
            wait_for(lambda: menus_of(app), timeout=20, what=f"context menu {i + 1}")
            run("xdotool", "key", "Escape")
            wait_for(lambda: not menus_of(app), timeout=20, what=f"context menu {i + 1} to close")
        self.assertEqual(client_resources(app.window), start)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

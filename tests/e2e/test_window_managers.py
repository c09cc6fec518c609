"""The window checks under each window manager with-xvfb.sh --wm=NAME starts
(openbox, icewm, fluxbox, metacity, mutter), and the window's names and icons as pagers,
task bars and tools read them."""

import os
import socket
import unittest

from harness import (DOWNLOAD_HOST, INSTALLER_PATHS, AppTestCase, generate_button_bounds, release_link_bounds,
                     run, wait_for)
from xdesktop import (ICON_DIR, LIMITS, WINDOW_MANAGER, artwork_samples, centring_offset, drag_corner,
                      launch_centred, picture_pixels, wait_panel_shown)

ICON_SIZES = [int(s) for s in os.environ.get("VELTRANE_ICON_SIZES", "16,32,48,64,128,256").split(",")]
# The window carries the committed icons up to 128 px; docks scale from those.
WINDOW_ICON_SIZES = [s for s in ICON_SIZES if s <= 128]


# Window managers that take the functions of the Motif hints as the window
# states them, and so offer no maximise; openbox and fluxbox offer it anyway.
HONOURS_NO_MAXIMISE = {"icewm", "metacity", "mutter"}
MWM_FUNCTIONS = {"resize": 2, "move": 4, "minimise": 8, "maximise": 16, "close": 32}
MWM_DECOR_MAXIMIZE = 64


def motif_hints(window):
    """(flags, functions, decorations) of the window's _MOTIF_WM_HINTS."""
    out = run("xprop", "-id", window, "_MOTIF_WM_HINTS").stdout
    return tuple(int(v, 0) for v in out.split("=")[1].split(","))[:3]


def atoms(window, name):
    out = run("xprop", "-id", window, name).stdout
    return {v.strip() for v in out.split("=", 1)[1].split(",")} if "=" in out else set()


def change_state(app, action, state):
    """Asks the window manager to change the window's state, then waits until
    it has handled the request: it handles a client's requests in order, so
    once a following one shows, this one has been taken or refused."""
    run("wmctrl", "-i", "-r", app.window, "-b", f"{action},{state}")
    run("wmctrl", "-i", "-r", app.window, "-b", "add,above")
    wait_for(lambda: "_NET_WM_STATE_ABOVE" in atoms(app.window, "_NET_WM_STATE"), timeout=5,
             what="the window manager to handle the request")
    run("wmctrl", "-i", "-r", app.window, "-b", "remove,above")
    wait_for(lambda: "_NET_WM_STATE_ABOVE" not in atoms(app.window, "_NET_WM_STATE"), timeout=5,
             what="the window manager to handle the request")


def wmctrl_list():
    """[(window id, host, title)] as `wmctrl -l` lists the managed windows."""
    windows = []
    for line in run("wmctrl", "-l").stdout.splitlines():
        fields = line.split(None, 3)
        if len(fields) == 4:
            windows.append((int(fields[0], 16), fields[2], fields[3]))
    return windows


def net_wm_icon(window):
    """{size: [ARGB, ...]} from the window's _NET_WM_ICON."""
    # As plain numbers, not xprop's drawing of the icons.
    out = run("xprop", "-len", "100000000", "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n", "-id", window,
              "_NET_WM_ICON").stdout
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].split(",") if v.strip()]
    icons = {}
    i = 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        icons[(width, height)] = values[i + 2:i + 2 + width * height]
        i += 2 + width * height
    return icons


class WindowManagerTests(AppTestCase):
    def test_opens_centred_at_its_size_with_its_limits(self):
        app = launch_centred(self.launch)
        self.assertEqual(app.content_size(), (800, 620))
        # Centred by the frame, not by the content's corner.
        wait_for(lambda: all(abs(d) <= 2 for d in centring_offset(app)[0]), timeout=5,
                 what=lambda: f"the frame centred within 2 px (off by {centring_offset(app)[0]})")
        wait_for(lambda: app.size_hints() == LIMITS, timeout=5,
                 what=lambda: f"the limits (have {app.size_hints()})")

    # mutter under Xvfb grants no resize from the frame or a pager's request to
    # pointer input through XTEST; its limits are checked above and below.
    @unittest.skipIf(WINDOW_MANAGER == "mutter", "mutter takes no resize from XTEST input here")
    def test_a_persons_resize_ends_inside_the_limits(self):
        app = self.launch()
        wait_for(lambda: app.size_hints() == LIMITS, timeout=5, what="the limits")
        for (dx, dy), expected in (((200, 200), (810, 650)), ((-400, -400), (800, 620))):
            with self.subTest(drag=(dx, dy)):
                drag_corner(app, dx, dy)
                wait_for(lambda: app.content_size() == expected, timeout=5,
                         what=lambda: f"content {expected} (is {app.content_size()})")

    def test_maximise_is_not_offered_and_an_imposed_size_leaves_the_panel_centred(self):
        app = launch_centred(self.launch)
        flags, functions, decorations = motif_hints(app.window)
        self.assertEqual(flags & 3, 3, "functions and decorations stated")
        offered = {name for name, bit in MWM_FUNCTIONS.items() if functions & bit}
        self.assertEqual(offered, {"resize", "move", "minimise", "close"})
        self.assertEqual(decorations & MWM_DECOR_MAXIMIZE, 0)

        change_state(app, "add", "maximized_vert,maximized_horz")
        if WINDOW_MANAGER in HONOURS_NO_MAXIMISE:
            allowed = atoms(app.window, "_NET_WM_ALLOWED_ACTIONS")
            self.assertFalse({"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"} & allowed, allowed)
            state = atoms(app.window, "_NET_WM_STATE")
            self.assertFalse({"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"} & state, state)
            wait_for(lambda: app.content_size() == (800, 620), timeout=5,
                     what=lambda: f"the refused maximise to leave 800 x 620 (is {app.content_size()})")

        # Full screen, which every one of them grants: within the limits or past
        # them, the panel is whole and centred.
        change_state(app, "add", "fullscreen")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in atoms(app.window, "_NET_WM_STATE"), timeout=5,
                 what="full screen")
        wait_panel_shown(app, artwork_samples(1))

    def test_generate_then_download_opens_the_installer(self):
        app = self.launch()
        app.click_bounds(generate_button_bounds(12))
        self.assertEqual(app.click_to_open(release_link_bounds(12)), DOWNLOAD_HOST + INSTALLER_PATHS[11])

    def test_close_request_ends_the_process_with_status_zero(self):
        app = self.launch()
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

    def test_tools_find_it_by_its_title_on_this_host_and_close_it(self):
        app = self.launch()
        window = int(app.window, 0)
        # Named once the program has set itself up, which may be a moment after it shows.
        wanted = [(window, socket.gethostname(), "Veltrane")]
        wait_for(lambda: [w for w in wmctrl_list() if w[0] == window] == wanted, timeout=10,
                 what=lambda: f"{wanted} in wmctrl -l ({wmctrl_list()})")

        names = run("xprop", "-id", app.window, "WM_NAME", "WM_ICON_NAME", "_NET_WM_NAME", "_NET_WM_ICON_NAME",
                    "WM_CLIENT_MACHINE").stdout.splitlines()
        self.assertEqual(names, ['WM_NAME(STRING) = "Veltrane"', 'WM_ICON_NAME(STRING) = "Veltrane"',
                                 '_NET_WM_NAME(UTF8_STRING) = "Veltrane"',
                                 '_NET_WM_ICON_NAME(UTF8_STRING) = "Veltrane"',
                                 f'WM_CLIENT_MACHINE(STRING) = "{socket.gethostname()}"'])

        self.assertEqual(run("wmctrl", "-c", "Veltrane", check=False).returncode, 0)
        self.assertEndsCleanly(app)

    def test_window_carries_the_committed_icons(self):
        app = self.launch()
        wanted = [(s, s) for s in WINDOW_ICON_SIZES]
        icons = wait_for(lambda: (lambda i: i if sorted(i) == wanted else None)(net_wm_icon(app.window)),
                         timeout=10, what=lambda: f"icons {wanted} (have {sorted(net_wm_icon(app.window))})")
        for size in WINDOW_ICON_SIZES:
            with self.subTest(size=size):
                width, height, rgba = picture_pixels(os.path.join(ICON_DIR, f"veltrane-{size}.png"), "rgba")
                self.assertEqual((width, height), (size, size))
                mismatches = []
                for i, argb in enumerate(icons[(size, size)]):
                    r, g, b, a = rgba[4 * i:4 * i + 4]
                    shown = ((argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24)
                    # Colour under partial transparency comes back through the
                    # framework's premultiplied pixels: a level or so per alpha step.
                    slack = 0 if a in (0, 255) else 255 // a + 1
                    if shown[3] != a or (a > 0 and any(abs(x - y) > slack for x, y in zip(shown, (r, g, b)))):
                        mismatches.append((i % size, i // size, shown, (r, g, b, a)))
                self.assertEqual(mismatches[:5], [], f"{len(mismatches)} pixels differ")


@unittest.skipIf(WINDOW_MANAGER == "", "needs a window manager")
class WindowManagerInUseTests(unittest.TestCase):
    def test_the_window_manager_asked_for_runs(self):
        check = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout.split()[-1]
        name = run("xprop", "-id", check, "_NET_WM_NAME").stdout.lower()
        self.assertIn(WINDOW_MANAGER, name)


if __name__ == "__main__":
    unittest.main()

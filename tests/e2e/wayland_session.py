"""What the Wayland sessions' tests share (test_sway.py, test_weston.py,
test_kwin.py, test_mutter.py): the program runs there as an X client of
XWayland, and each compositor has its own route for input, which its test case
gives as move_pointer and press. Clicks land where XWayland, and so the
program, has the pointer. Also the panel drawn at the desktop's factor, the
compositor's end, and the checks of a window left floating at its own size."""

import os
import signal
import subprocess
import time

from harness import (DOWNLOAD_HOST, INSTALLER_PATHS, AppTestCase, centre, generate_button_bounds,
                     release_link_bounds, run, wait_for)
from xdesktop import (FILL, LIMITS, artwork_samples, centring_offset, desktop_scale, drawn_at, panel_place, pixel,
                      scaled, screen_size, wait_panel_shown, window_pixels)


def xwayland_pids(display):
    """The XWayland servers that serve display."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"Xwayland" and display.encode() in args:
            found.append(int(entry))
    return found


def pointer():
    """Where XWayland has the pointer, on its screen."""
    fields = dict(f.split(":") for f in run("xdotool", "getmouselocation").stdout.split())
    return (int(fields["x"]), int(fields["y"]))


def clipboards(wayland_display):
    """The clipboard as an X client (xclip) and as a Wayland client of the
    compositor at wayland_display (wl-paste) read it; None for one that finds
    nothing."""
    x = run("xclip", "-o", "-selection", "clipboard", check=False, timeout=10)
    wayland = subprocess.run(["wl-paste", "--no-newline"], env={**os.environ, "WAYLAND_DISPLAY": wayland_display},
                             capture_output=True, text=True, timeout=10)
    return (x.stdout if x.returncode == 0 else None, wayland.stdout if wayland.returncode == 0 else None)


class WaylandSessionTestCase(AppTestCase):
    def move_pointer(self, x, y):
        raise NotImplementedError

    def press(self, button):
        raise NotImplementedError

    def keys(self, *names):
        """Types the keys, 30 ms apart, through the compositor's route."""
        run("xdotool", "key", "--delay", "30", *names)

    def click(self, app, point, button=1):
        """A click through the compositor's own pointer at a point of the content."""
        x, y, _, _ = app.geometry()
        self.click_at((x + point[0], y + point[1]), button)

    def click_at(self, target, button=1, settle=0.0):
        """The same at a point of XWayland's screen, resting there for settle seconds first."""
        # XWayland may take the pointer to be off by some pixels from where the
        # compositor put it (by the window's own place for a while after it
        # enters a window under sway 1.7; by the outer server's offset under
        # weston's X11 backend), so the pointer is sent again, corrected by what
        # the X server shows, until it stays at the target.
        sent = target
        for _ in range(10):
            self.move_pointer(*sent)
            time.sleep(0.1)
            seen = pointer()
            if seen == target:
                time.sleep(0.1)
                if pointer() == target:
                    break
            else:
                sent = (sent[0] + target[0] - seen[0], sent[1] + target[1] - seen[1])
        self.assertEqual(pointer(), target, "the pointer did not stay where it was sent")
        time.sleep(settle)
        self.press(button)

    def click_to_open(self, app, bounds):
        before = len(app.opened())
        self.click(app, centre(bounds))
        return app.wait_opened(before + 1)[before]

    def launch_drawn_at(self, factor, size_wanted):
        """The program drawn at the factor, once its content has a size that
        size_wanted accepts; that size and the panel's place in it, in device
        pixels, with the fill colour just outside it."""
        f = factor
        app = self.launch(content=None, framed=False)
        size = wait_for(lambda: (lambda s: s if s[0] and size_wanted(s) else None)(app.content_size()),
                        timeout=10, what=lambda: f"the window's size (is {app.content_size()})")
        place = scaled(panel_place(size[0] // f, size[1] // f), f)
        samples = artwork_samples(f)

        def shown():
            image = window_pixels(app)
            x, y, w, h = place
            beside = [p for p in ((x - f, y + h // 2), (x + w + f, y + h // 2), (x + w // 2, y - f),
                                  (x + w // 2, y + h + f))
                      if 0 <= p[0] < size[0] and 0 <= p[1] < size[1]]
            return drawn_at(image, samples, f, offset=(x, y)) and all(pixel(image, *p) == FILL for p in beside)

        wait_for(shown, timeout=10, what=f"the panel drawn at {f}x at {place} with the fill around it")
        return app, size, place

    def assertEndsWithCompositor(self, app, compositor_pid):
        """Ends the compositor: the program ends with status 1 and one line
        naming the display, with no browser left, and XWayland ends too."""
        xwayland = xwayland_pids(os.environ["DISPLAY"])
        self.assertEqual(len(xwayland), 1)
        os.kill(compositor_pid, signal.SIGTERM)
        status = app.wait_exit()
        # A debug build also logs the X errors of its last requests.
        lines = [line for line in app.stderr_text().splitlines() if not line.startswith("ERROR: X returned ")]
        self.assertEqual(status, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f'"{os.environ["DISPLAY"]}"', lines[0])
        self.assertEqual(app.browsers_running(), [])
        wait_for(lambda: not os.path.exists(f"/proc/{xwayland[0]}"), timeout=10, what="XWayland to end")


class FloatingWindowTestCase(WaylandSessionTestCase):
    """A compositor that leaves the window floating at its own size (weston,
    KWin); its test case says how the compositor closes the window (close),
    and may say more of where it places it (assertPlaced)."""

    # The path of the compositor's Wayland socket, for Wayland clients.
    wayland_display = ""

    def close(self, app):
        raise NotImplementedError

    def launch_shown(self, factor=1):
        return self.launch_drawn_at(factor, lambda size: size == scaled((800, 620), factor))

    def assertPlaced(self, app):
        """Whole on the output, where the compositor puts X windows."""
        x, y, width, height = app.geometry()
        screen_w, screen_h = screen_size()
        self.assertTrue(0 <= x and x + width <= screen_w and 0 <= y and y + height <= screen_h,
                        f"{app.geometry()} on a {screen_w}x{screen_h} output")


class CentringCompositorTestCase(FloatingWindowTestCase):
    """KWin and mutter on their headless backends: no input devices, so clicks
    reach XWayland through XTEST rather than through the compositor's seat;
    the compositor closes the window as a task bar asks it to
    (_NET_CLOSE_WINDOW) and centres the framed window as the program asks."""

    def move_pointer(self, x, y):
        run("xdotool", "mousemove", str(x), str(y))

    def press(self, button):
        run("xdotool", "click", str(button))

    def close(self, app):
        app.close_via_window_manager()

    def assertPlaced(self, app):
        super().assertPlaced(app)
        (dx, dy), (tx, ty) = centring_offset(app)
        self.assertLessEqual(abs(dx), tx, app.geometry())
        self.assertLessEqual(abs(dy), ty, app.geometry())


class FloatingWindowChecks:
    """The checks, for a FloatingWindowTestCase."""

    def test_it_appears_with_its_name_at_its_size_and_limits_and_the_panel_fills_it(self):
        # launch() finds the window by its name.
        app, size, place = self.launch_shown()
        self.assertEqual(size, (800, 620))
        self.assertEqual(place, (0, 0, 800, 620))
        self.assertEqual(app.size_hints(), LIMITS)
        self.assertPlaced(app)

    def test_a_client_resize_stays_in_the_limits_with_the_panel_centred(self):
        app, _, _ = self.launch_shown()
        app.request_size(1000, 900)
        wait_for(lambda: app.content_size() == LIMITS[2:], timeout=10,
                 what=lambda: f"the largest size in the limits (is {app.content_size()})")
        self.assertEqual(wait_panel_shown(app, artwork_samples(1)), panel_place(*LIMITS[2:]))

    def test_generate_then_download_opens_the_installer(self):
        app, _, _ = self.launch_shown()
        self.click(app, centre(generate_button_bounds(22)))
        self.assertEqual(self.click_to_open(app, release_link_bounds(22)), DOWNLOAD_HOST + INSTALLER_PATHS[21])

    def test_ctrl_c_copies_the_armed_address_for_x_and_wayland_clients(self):
        app, _, _ = self.launch_shown()
        self.click(app, centre(generate_button_bounds(9)))  # arms link9 and focuses btn9
        self.keys("Tab", "ctrl+c")
        address = DOWNLOAD_HOST + INSTALLER_PATHS[8]
        wanted = (address, address if self.wayland_display else None)
        wait_for(lambda: clipboards(self.wayland_display or "none") == wanted, timeout=10,
                 what=lambda: f"{wanted} for X and Wayland clients (have {clipboards(self.wayland_display)})")

    def test_the_compositors_close_ends_the_process_with_status_zero(self):
        app, _, _ = self.launch_shown()
        self.close(app)
        self.assertEndsCleanly(app)


class ScaledFloatingWindowChecks:
    """For a FloatingWindowTestCase too, at the factor that the session's --scale announces to XWayland's clients."""

    def test_the_window_and_its_limits_are_at_the_factor(self):
        f = desktop_scale()
        app, size, place = self.launch_shown(f)
        self.assertEqual(size, scaled((800, 620), f))
        self.assertEqual(place, (0, 0, *size))
        self.assertEqual(app.size_hints(), scaled(LIMITS, f))
        self.assertPlaced(app)

    def test_generate_then_download_at_the_scaled_place_opens_the_installer(self):
        f = desktop_scale()
        app, _, _ = self.launch_shown(f)
        self.click(app, centre(scaled(generate_button_bounds(27), f)))
        self.assertEqual(self.click_to_open(app, scaled(release_link_bounds(27), f)),
                         DOWNLOAD_HOST + INSTALLER_PATHS[26])

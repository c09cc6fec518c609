"""What the Wayland sessions' tests share (test_sway.py, test_weston.py): the
program runs there as an X client of XWayland, and each compositor has its own
route for input, which its test case gives as move_pointer and press. Clicks
land where XWayland, and so the program, has the pointer; the checks that end
the compositor and that read the panel drawn at the desktop's factor."""

import os
import signal
import time

from harness import AppTestCase, centre, run, wait_for
from xdesktop import artwork_samples, drawn_at, panel_place, pixel, scaled, window_pixels, FILL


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


class WaylandSessionTestCase(AppTestCase):
    def move_pointer(self, x, y):
        raise NotImplementedError

    def press(self, button):
        raise NotImplementedError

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

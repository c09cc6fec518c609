"""The panel's text on any system: the same picture with the machine's fonts,
with one font folder only and with no fonts at all, and no font file opened."""

import os
import subprocess
import tempfile
import time

from harness import AppTestCase, generate_button_bounds, run, wait_for

DEJAVU_ONLY = "/usr/share/fonts/truetype/dejavu"


def window_pixels(app):
    """The content window's pixels as (width, height, RGB bytes), read from the X server."""
    width, height = app.content_size()
    data = subprocess.run(["import", "-window", app.window, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True, timeout=30).stdout
    return width, height, data


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return tuple(data[i:i + 3])


def white_pixels(image, bounds):
    x, y, w, h = bounds
    return sum(1 for yy in range(y, y + h) for xx in range(x, x + w) if min(pixel(image, xx, yy)) > 200)


class FontTests(AppTestCase):
    def settled_frame(self, app):
        """The window once it has painted and stopped changing."""
        def painted():
            image = window_pixels(app)
            r, g, b = pixel(image, generate_button_bounds(1)[0] + 6, 208)
            return image if b > 200 and r < 60 else None

        previous = wait_for(painted, timeout=20, what="the first painted frame")
        for _ in range(50):
            time.sleep(0.1)
            image = window_pixels(app)
            if image == previous:
                return image
            previous = image
        self.fail("the window kept changing")

    def frame_with(self, env):
        run("xdotool", "mousemove", "0", "0")
        app = self.launch(env=env)
        image = self.settled_frame(app)
        app.close_via_window_manager()
        self.assertEndsCleanly(app)
        return image

    def test_the_panel_looks_the_same_whatever_fonts_the_machine_has(self):
        with tempfile.TemporaryDirectory() as empty:
            frames = {
                "the machine's fonts": self.frame_with({}),
                "DejaVu only": self.frame_with({"JUCE_FONT_PATH": DEJAVU_ONLY}),
                "no fonts at all": self.frame_with({"JUCE_FONT_PATH": empty}),
            }
        reference = frames["the machine's fonts"]
        # Text is drawn: "Generate" in white on each button.
        for n in (1, 15, 30):
            self.assertGreater(white_pixels(reference, generate_button_bounds(n)), 60, n)
        for name, frame in frames.items():
            self.assertEqual(frame[:2], reference[:2], name)
            differing = sum(1 for a, b in zip(frame[2][0::3], reference[2][0::3]) if a != b)
            self.assertEqual(differing, 0, f"{name}: {differing} pixels differ from the machine's fonts")

    def test_no_font_file_is_opened(self):
        # A font "file" that is a FIFO: opening it to read blocks until a writer
        # comes, and while a reader waits, opening it to write succeeds at once.
        with tempfile.TemporaryDirectory() as fonts:
            trap = os.path.join(fonts, "Trap.ttf")
            os.mkfifo(trap)
            app = self.launch(env={"JUCE_FONT_PATH": fonts})
            self.settled_frame(app)
            for n in (1, 12, 23):
                app.click_bounds(generate_button_bounds(n))
            time.sleep(0.5)
            try:
                fd = os.open(trap, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                fd = None  # ENXIO: nobody has it open to read
            if fd is not None:
                os.close(fd)
                self.fail("veltrane opened the font folder's files")
            app.close_via_window_manager()
            self.assertEndsCleanly(app)

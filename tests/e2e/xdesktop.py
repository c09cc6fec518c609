"""What the window tests need of the desktop beyond harness.py: the scaling
factor announced through XSETTINGS (with-xvfb.sh --scale), the window manager in
use (with-xvfb.sh --wm=NAME), a person's resize by the frame's corner, and the
pixels on the screen and in the committed pictures, and what the X server holds
for a client."""

import ctypes
import os
import signal
import subprocess
import time

from harness import INFO_LINKS, generate_button_bounds, release_link_bounds, run, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
ARTWORK_FILE = os.environ.get("VELTRANE_ARTWORK", os.path.join(SOURCE_DIR, "resources", "veltrane.png"))
ICON_DIR = os.path.join(SOURCE_DIR, "resources", "icons")

WINDOW_MANAGER = os.environ.get("WITH_XVFB_WM", "")
LIMITS = (800, 620, 810, 650)
FILL = (0xe3, 0xe3, 0xe3)


def desktop_scale():
    """The factor xsettingsd announces, 1 where none is announced."""
    path = os.environ.get("WITH_XVFB_XSETTINGS")
    if not path:
        return 1
    with open(path) as f:
        return int(f.read().split()[1])


def set_desktop_scale(factor):
    """Announces another factor, as a desktop's display settings do."""
    with open(os.environ["WITH_XVFB_XSETTINGS"], "w") as f:
        f.write(f"Gdk/WindowScalingFactor {factor}\n")
    os.kill(int(os.environ["WITH_XVFB_XSETTINGS_PID"]), signal.SIGHUP)


def scaled(values, factor):
    return tuple(v * factor for v in values)


def screen_size():
    for line in run("xdpyinfo").stdout.splitlines():
        if "dimensions:" in line:
            width, height = line.split()[1].split("x")
            return int(width), int(height)
    raise AssertionError("no screen dimensions")


def client_resources(window):
    """What the X server holds for the client that made window, as xrestop counts
    it: {"windows": n, "pixmaps": n, ..., "pixmap bytes": n, "total bytes": n}."""
    clients, fields = [], None
    for line in run("xrestop", "-b", "-m", "1").stdout.splitlines():
        if not line.startswith("\t"):
            fields = {}
            clients.append(fields)
        elif fields is not None:
            key, _, value = line.strip().partition(":")
            fields[key.strip()] = int(value.strip().lstrip("~"), 0)
    for fields in clients:
        if fields and int(window, 0) & ~fields["res_mask"] == fields["res_base"]:
            del fields["res_base"], fields["res_mask"]
            return fields
    raise AssertionError(f"xrestop does not list the client of window {window}")


def centring_offset(app):
    """How far the framed window's centre is from the screen's, and how much
    rounding the frame allows; the screen has no panels here."""
    x, y, width, height = app.geometry()
    left, right, top, bottom = app.frame_extents()
    screen_w, screen_h = screen_size()
    dx = x - left + (width + left + right) / 2 - screen_w / 2
    dy = y - top + (height + top + bottom) / 2 - screen_h / 2
    return (dx, dy), (max(left, right) + 1, max(top, bottom) + 1)


# --- A person's resize -------------------------------------------------------

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _x11():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    return x11


def start_corner_resize(window, x, y):
    """Asks the window manager to start resizing by the bottom-right corner, as
    a pager does (_NET_WM_MOVERESIZE, source 2), with the pointer at (x, y)."""
    x11 = _x11()
    display = x11.XOpenDisplay(None)
    event = _Event()
    message = event.xclient
    message.type = 33  # ClientMessage
    message.send_event = 1
    message.window = int(window, 0)
    message.message_type = x11.XInternAtom(display, b"_NET_WM_MOVERESIZE", 0)
    message.format = 32
    for i, value in enumerate((x, y, 4, 1, 2)):  # bottom-right, button 1, pager
        message.data[i] = value
    substructure = (1 << 19) | (1 << 20)
    x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, substructure, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def drag_corner(app, dx, dy, steps=6):
    """Moves the bottom-right corner by (dx, dy) as a person does: pointer
    pressed on the frame's corner, moved, released. Metacity draws no border to
    grab, so there the resize starts the way a pager starts it."""
    # From where the window stays: it moves once more as its frame is centred.
    def still():
        before = app.geometry()
        for _ in range(5):
            time.sleep(0.05)
            if app.geometry() != before:
                return None
        return before
    x, y, width, height = wait_for(still, timeout=10, what="the window to stay put")
    _, right, _, bottom = app.frame_extents()
    if WINDOW_MANAGER == "metacity":
        px, py = x + width - 1, y + height - 1
        run("xdotool", "mousemove", str(px), str(py))
        start_corner_resize(app.window, px, py)
        time.sleep(0.2)
    else:
        px, py = x + width + right - 1, y + height + bottom - 1
        run("xdotool", "mousemove", str(px), str(py), "mousedown", "1")
    for i in range(1, steps + 1):
        run("xdotool", "mousemove", str(px + dx * i // steps), str(py + dy * i // steps))
        time.sleep(0.03)
    if WINDOW_MANAGER == "metacity":
        run("xdotool", "click", "1")
    else:
        run("xdotool", "mouseup", "1")


# --- Pixels ------------------------------------------------------------------

def window_pixels(app):
    """(width, height, RGB bytes) of the content window, read from the X server."""
    width, height = app.content_size()
    data = subprocess.run(["import", "-silent", "-window", app.window, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True, timeout=30).stdout
    return width, height, data


def picture_pixels(path, channels="rgb"):
    """(width, height, bytes) of a picture file, decoded by ImageMagick."""
    size = run("identify", "-format", "%w %h", path).stdout.split()
    data = subprocess.run(["convert", path, "-depth", "8", channels + ":-"], check=True,
                          capture_output=True, timeout=30).stdout
    return int(size[0]), int(size[1]), data


def pixel(image, x, y, channels=3):
    width, _, data = image
    i = (y * width + x) * channels
    return tuple(data[i:i + channels])


def _widget_bounds():
    bounds = [b for _, b, _ in INFO_LINKS] + [(8, 595, 96, 16)]  # and the build label
    bounds += [generate_button_bounds(n) for n in range(1, 31)]
    bounds += [release_link_bounds(n) for n in range(1, 31)]
    return bounds


def artwork_samples(factor, count=8):
    """Places where the artwork is plain (a 5 x 5 patch of one colour) and no
    widget covers it, each with its colour. At a factor above 1 only places
    whose colour differs from what an unscaled picture would show at the scaled
    place, so that a picture drawn at the wrong scale cannot pass."""
    art = picture_pixels(ARTWORK_FILE)
    width, height, _ = art
    covered = _widget_bounds()
    samples = []
    for y in range(6, height - 6, 23):
        for x in range(6, width - 6, 29):
            colour = pixel(art, x, y)
            if any(bx - 3 <= x < bx + bw + 3 and by - 3 <= y < by + bh + 3 for bx, by, bw, bh in covered):
                continue
            if any(pixel(art, x + i, y + j) != colour for i in range(-2, 3) for j in range(-2, 3)):
                continue
            if factor > 1:
                sx, sy = x * factor, y * factor
                if sx < width and sy < height and pixel(art, sx, sy) == colour:
                    continue
            samples.append(((x, y), colour))
    # Spread over the picture rather than the first rows only.
    step = max(1, len(samples) // count)
    return samples[::step][:count]


def drawn_at(image, samples, factor, tolerance=3, offset=(0, 0)):
    """True when the samples show on the screen at their places times factor,
    moved by offset; samples that fall outside the image are not looked at."""
    width, height, _ = image
    for (x, y), colour in samples:
        sx, sy = x * factor + factor // 2 + offset[0], y * factor + factor // 2 + offset[1]
        if not (0 <= sx < width and 0 <= sy < height):
            continue
        shown = pixel(image, sx, sy)
        if any(abs(a - b) > tolerance for a, b in zip(shown, colour)):
            return False
    return True


def wait_drawn_at(app, factor, timeout=10):
    samples = artwork_samples(factor)
    assert samples, "no plain places in the artwork"
    return wait_for(lambda: drawn_at(window_pixels(app), samples, factor), timeout=timeout,
                    what=f"the artwork drawn at {factor}x")


def panel_place(width, height):
    """(x, y, width, height) of the panel in a content area of that size: held
    to the limits, centred, the odd pixel to the left and top."""
    min_w, min_h, max_w, max_h = LIMITS
    w, h = min(max(width, min_w), max_w), min(max(height, min_h), max_h)
    return ((width - w) // 2, (height - h) // 2, w, h)


def wait_panel_shown(app, samples, timeout=10):
    """Waits until the artwork's samples show at the panel's place in the
    window's content as it is now, and the fill colour around it; that place."""
    def shown():
        image = window_pixels(app)
        width, height, _ = image
        place = x, y, w, h = panel_place(width, height)
        # Just outside each side, and halfway to the content's edge (a window
        # manager's own windows may lie over the content's corners).
        outside = [(px, py) for px, py in ((x - 1, y + h // 2), (x + w, y + h // 2), (x + w // 2, y - 1),
                                           (x + w // 2, y + h), (x // 2, y + h // 2),
                                           ((x + w + width) // 2, y + h // 2), (x + w // 2, y // 2),
                                           (x + w // 2, (y + h + height) // 2))
                   if 0 <= px < width and 0 <= py < height and not (x <= px < x + w and y <= py < y + h)]
        if (drawn_at(image, samples, 1, offset=place[:2])
                and all(pixel(image, px, py) == FILL for px, py in outside)):
            return place
        return None
    return wait_for(shown, timeout=timeout,
                    what=lambda: f"the panel drawn at {panel_place(*app.content_size())} with the fill around it")


def is_centred(app):
    (dx, dy), (tx, ty) = centring_offset(app)
    return abs(dx) <= tx and abs(dy) <= ty


def launch_centred(launch):
    """Launches the program and waits until its window is centred, where every
    window manager here puts it when the program asks for the place."""
    app = launch()
    wait_for(lambda: is_centred(app), timeout=5, what=lambda: f"the window centred (is at {app.geometry()})")
    return app

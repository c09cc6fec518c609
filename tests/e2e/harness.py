"""Drives the real veltrane binary in the X server named by DISPLAY.

Clicks go through the X server (xdotool), close requests through the window
manager (wmctrl), and a recording xdg-open first on PATH stands in for the
desktop's browser.
"""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# The user's folders, for every program the tests start: their own, which go
# with the test, so that no run writes into the user's (the framework's theme
# query has dconf make its store there) and none watches what others write.
USER_FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                "XDG_RUNTIME_DIR")
_private_folders = tempfile.TemporaryDirectory(prefix="veltrane-user-", ignore_cleanup_errors=True)
for _name in USER_FOLDERS:
    os.environ[_name] = os.path.join(_private_folders.name, _name.lower())
    os.mkdir(os.environ[_name], 0o700)
FAKE_BROWSER_DIR = os.path.join(HERE, "fake-browser")
BINARY = os.environ.get("VELTRANE_BINARY", "")

# Fixed targets as configured for the build under test.
DOWNLOAD_HOST = os.environ.get("VELTRANE_DOWNLOAD_HOST", "")
PRODUCT_SITE_HOST = os.environ.get("VELTRANE_PRODUCT_SITE_HOST", "")
WINDOWS_SITE_HOST = os.environ.get("VELTRANE_WINDOWS_SITE_HOST", "")
MACINTOSH_SITE_HOST = os.environ.get("VELTRANE_MACINTOSH_SITE_HOST", "")
LINUX_SITE_HOST = os.environ.get("VELTRANE_LINUX_SITE_HOST", "")
AUTHOR_PAGE_ADDRESS = os.environ.get("VELTRANE_AUTHOR_PAGE_ADDRESS", "")

# The golden fixture: the catalogue, labels and layout, shared with the C++ tests.
with open(os.path.join(HERE, "..", "support", "golden.json")) as _f:
    GOLDEN = json.load(_f)

_HOSTS = {"productSiteHost": PRODUCT_SITE_HOST, "windowsSiteHost": WINDOWS_SITE_HOST,
          "macintoshSiteHost": MACINTOSH_SITE_HOST, "linuxSiteHost": LINUX_SITE_HOST,
          "authorPageAddress": AUTHOR_PAGE_ADDRESS}
PAGES = {name: _HOSTS[page["host"]] + page["path"] for name, page in GOLDEN["pages"].items()}
PRODUCT_PAGE = PAGES["product"]
LEGAL_PAGE = PAGES["legal"]
WINDOWS_PAGE = PAGES["windows"]
MACINTOSH_PAGE = PAGES["macintosh"]
LINUX_PAGE = PAGES["linux"]

# Informational links: (name, bounds in the panel, address they open).
INFO_LINKS = [(link["member"], tuple(link["bounds"]), PAGES[link["page"]]) for link in GOLDEN["layout"]["infoLinks"]]
FIXED_TARGETS = set(PAGES.values())

# The vendor's installer paths, entry 1 to 30, and the release labels row by row.
INSTALLER_PATHS = [installer["path"] for installer in GOLDEN["installers"]]
RELEASE_LABELS = tuple(GOLDEN["releaseLabels"])


def installed_files(app_id, icon_sizes):
    """What an install puts under its prefix, relative to it, sorted."""
    return sorted([
        "bin/veltrane",
        f"share/applications/{app_id}.desktop",
        f"share/metainfo/{app_id}.metainfo.xml",
        "share/doc/veltrane/copyright",
        "share/doc/veltrane/changelog.gz",
        "share/man/man1/veltrane.1.gz",
    ] + [f"share/icons/hicolor/{s}x{s}/apps/{app_id}.png" for s in icon_sizes])


_LAYOUT = GOLDEN["layout"]
GENERATE_X = tuple(_LAYOUT["generateButtonX"])
RELEASE_LINK_X = tuple(_LAYOUT["releaseLinkX"])
RELEASE_LINK_Y = tuple(_LAYOUT["releaseLinkY"])
RELEASE_LINK_SIZE = tuple(_LAYOUT["releaseLinkSize"])


def generate_button_bounds(n):
    column, row = divmod(n - 1, 10)
    return (GENERATE_X[column], _LAYOUT["generateButtonTop"] + _LAYOUT["generateButtonStep"] * row,
            *_LAYOUT["generateButtonSize"])


def release_link_bounds(n):
    column, row = divmod(n - 1, 10)
    return (RELEASE_LINK_X[column], RELEASE_LINK_Y[row], *RELEASE_LINK_SIZE)


def centre(bounds):
    x, y, w, h = bounds
    return (x + w // 2, y + h // 2)


# Upper bounds, sized for a machine busy with other work: a wait ends as soon as
# its condition holds.
def run(*args, check=True, timeout=60):
    return subprocess.run(args, check=check, timeout=timeout, capture_output=True, text=True)


def wait_for(predicate, timeout=30.0, interval=0.02, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting for " + (what() if callable(what) else what))


def shared_segments(pid):
    """The SysV shared-memory segments the process has attached (its window images)."""
    with open(f"/proc/{pid}/maps") as f:
        return sorted({int(line.split()[4]) for line in f if " /SYSV" in line})


def segment_creators():
    """{segment id: id of the process that made it} of the SysV shared-memory segments there are."""
    listed = subprocess.run(["ipcs", "-m", "-p"], capture_output=True, text=True, check=True).stdout.splitlines()
    return {int(fields[0]): int(fields[2]) for fields in (line.split() for line in listed)
            if len(fields) >= 4 and fields[0].isdigit() and fields[2].isdigit()}


def segment_status(segment):
    """(permission bits, marked for removal, attachments) of a segment, or None once it is gone."""
    shown = subprocess.run(["ipcs", "-m", "-i", str(segment)], capture_output=True, text=True).stdout
    fields = dict(item.split("=", 1) for item in shown.split() if "=" in item)
    if "mode" not in fields:
        return None
    mode = int(fields["mode"], 8)
    return mode & 0o777, bool(mode & 0o1000), int(fields["nattch"])


def children_of(pid):
    """(pid, state) of the direct children of pid, read from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            found.append((int(entry), fields[0]))
    return found


def default_signal_state():
    """Runs in the child before veltrane starts: every signal at its default and
    none blocked, as a desktop launcher starts programs. Whatever the browser it
    starts then inherits is the program's own doing, not that of the shell that
    ran the tests (a script's background job ignores SIGINT and SIGQUIT)."""
    for signum in signal.valid_signals():
        if signum in (signal.SIGKILL, signal.SIGSTOP):
            continue
        try:
            if signal.getsignal(signum) == signal.SIG_IGN:
                signal.signal(signum, signal.SIG_DFL)
        except (OSError, ValueError):
            pass
    signal.pthread_sigmask(signal.SIG_SETMASK, [])


class App:
    """One running veltrane process and its window."""

    def __init__(self, args=(), env=None, browser=True, binary=None, wrapper=(), start_timeout=60,
                 content=(800, 620), framed=True):
        self.tmp = tempfile.TemporaryDirectory(prefix="veltrane-e2e-")
        self.browser_log = os.path.join(self.tmp.name, "browser.log")
        environment = dict(os.environ)
        if browser:
            environment["PATH"] = FAKE_BROWSER_DIR + os.pathsep + environment.get("PATH", "")
        environment["VELTRANE_BROWSER_LOG"] = self.browser_log
        environment.update(env or {})
        self.stderr_path = os.path.join(self.tmp.name, "stderr.txt")
        self.stderr = open(self.stderr_path, "w")
        self.start_timeout = start_timeout
        # In device pixels: larger on a scaled desktop; None takes any size (a tiling layout's).
        self.start_content = content
        # i3 draws its own borders around a tile and states no frame extents.
        self.framed = framed
        self.process = subprocess.Popen([*wrapper, binary or BINARY, *args], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        preexec_fn=default_signal_state)
        self.window = self._find_window()

    def _find_window(self):
        # The framework may replace its first window while it sets up the native
        # title bar, so look again until a framed window of the right size exists.
        def search():
            if self.process.poll() is not None:
                raise AssertionError(f"veltrane exited early with {self.process.returncode}")
            result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                         "--name", "^Veltrane$", check=False)
            for window in result.stdout.split():
                if ((self.frame_extents(window) is not None or not self.framed)
                        and self.start_content in (None, self.content_size(window)) and self.is_managed(window)):
                    return window
            return None

        self.window = wait_for(search, timeout=self.start_timeout, what="the framed Veltrane window")
        # Framed, the window moves once more, to centre the frame, from a 20 ms
        # timer that a sanitizer build on a busy machine runs late: tests that act
        # on the screen's coordinates start once it has stayed put for half a second.
        def settled():
            before = self.geometry()
            time.sleep(0.5)
            return self.geometry() == before
        wait_for(settled, timeout=15, what="the window to stay put")
        return self.window

    @staticmethod
    def is_managed(window):
        """The window manager has finished taking the window over and shows it;
        until then it may ignore requests about the window, such as closing it."""
        state = run("xprop", "-id", window, "WM_STATE", check=False).stdout
        info = run("xwininfo", "-id", window, check=False).stdout
        return "Normal" in state and "IsViewable" in info

    @property
    def pid(self):
        return self.process.pid

    def geometry(self):
        """(x, y, width, height) of the content window on the screen."""
        info = run("xwininfo", "-id", self.window).stdout
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def content_size(self, window=None):
        info = run("xwininfo", "-id", window or self.window, check=False).stdout
        width = height = None
        for line in info.splitlines():
            line = line.strip()
            if line.startswith("Width:"):
                width = int(line.split(":")[1])
            elif line.startswith("Height:"):
                height = int(line.split(":")[1])
        return (width, height)

    def frame_extents(self, window=None):
        out = run("xprop", "-id", window or self.window, "_NET_FRAME_EXTENTS", check=False).stdout
        if "=" not in out:
            return None
        return tuple(int(v) for v in out.split("=")[1].split(","))

    def size_hints(self):
        """(min_w, min_h, max_w, max_h) as the window manager is told them."""
        out = run("xprop", "-id", self.window, "WM_NORMAL_HINTS").stdout
        minimum = maximum = None
        for line in out.splitlines():
            if "minimum size" in line:
                minimum = tuple(int(v) for v in line.split(":")[1].split(" by "))
            elif "maximum size" in line:
                maximum = tuple(int(v) for v in line.split(":")[1].split(" by "))
        return (minimum or (None, None)) + (maximum or (None, None))

    def click(self, x, y):
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def click_bounds(self, bounds):
        self.click(*centre(bounds))

    def request_size(self, width, height):
        run("xdotool", "windowsize", self.window, str(width), str(height))

    def close_via_window_manager(self):
        run("wmctrl", "-i", "-c", self.window)

    def send_signal(self, signum):
        os.kill(self.process.pid, signum)

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("veltrane did not exit")

    def browser_entries(self):
        """[(address, signal-state text)] in the order the browsers noted them."""
        try:
            with open(self.browser_log) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        entries = []
        for line in lines:
            address, _, state = line.partition("\t")
            entries.append((address, state))
        return entries

    def opened(self):
        return [address for address, _ in self.browser_entries()]

    def wait_opened(self, count, timeout=30):
        wait_for(lambda: len(self.opened()) >= count, timeout=timeout,
                 what=f"{count} browser launches (have {len(self.opened())})")
        return self.opened()

    def browsers_running(self):
        """Children that have not ended yet: the browsers' shells."""
        return [pid for pid, state in children_of(self.process.pid) if state != "Z"]

    def wait_all_opened(self, marker, timeout=30):
        """The whole log, once `marker` is in it and every browser started so far
        has ended. Clicks are handled in order, so what an earlier click started
        was started before the marker's browser, but browsers run side by side
        and may note their addresses after it."""
        wait_for(lambda: marker in self.opened(), timeout=timeout,
                 what=lambda: f"{marker} to open (have {self.opened()})")
        wait_for(lambda: not self.browsers_running(), timeout=timeout,
                 what=lambda: f"every browser to end (running {self.browsers_running()})")
        return self.opened()

    def click_to_open(self, bounds):
        """Clicks and waits for the browser that the click starts; its address.
        Browsers started together run side by side and may note their addresses
        in any order, so a test that checks the order opens one at a time."""
        before = len(self.opened())
        self.click_bounds(bounds)
        return self.wait_opened(before + 1)[before]

    def zombies(self):
        return [pid for pid, state in children_of(self.process.pid) if state == "Z"]

    def stderr_text(self):
        self.stderr.flush()
        with open(self.stderr_path) as f:
            return f.read()

    def cleanup(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        self.stderr.close()
        self.tmp.cleanup()


class AppTestCase(unittest.TestCase):
    """Starts veltrane for each test and makes sure it is gone afterwards."""

    def launch(self, *args, **kwargs):
        app = App(*args, **kwargs)
        self.addCleanup(app.cleanup)
        return app

    def assertEndsCleanly(self, app):
        status = app.wait_exit()
        stderr = app.stderr_text()
        self.assertEqual(status, 0, stderr)
        # Sanitizer builds and the framework's leak detector (debug builds) report here.
        for marker in ("Sanitizer", "runtime error:", "Leaked objects", "JUCE Assertion"):
            self.assertNotIn(marker, stderr)

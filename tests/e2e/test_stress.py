"""Load and faults: random clicks and resizes, no browser at all."""

import os
import random
import shutil
import subprocess
import tempfile

from harness import (DOWNLOAD_HOST, FIXED_TARGETS, INFO_LINKS, INSTALLER_PATHS, AppTestCase, generate_button_bounds,
                     release_link_bounds, run, wait_for)

SEED = int(os.environ.get("VELTRANE_STRESS_SEED", "20261222"))
ALLOWED = {DOWNLOAD_HOST + path for path in INSTALLER_PATHS} | FIXED_TARGETS


# Every place the framework looks for a browser, in its order.
BROWSER_PLACES = ["xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla", "google-chrome",
                  "chromium-browser", "opera", "konqueror"]

def processes_with_log(log):
    """Processes started with this browser log in their environment: the
    browsers of one run, wherever they have been reparented to."""
    marker = b"VELTRANE_BROWSER_LOG=" + os.fsencode(log) + b"\0"
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if marker in f.read():
                        found.append(int(entry))
            except OSError:
                pass
    return found


class StressTests(AppTestCase):
    def test_random_clicks_and_resizes(self):
        rng = random.Random(SEED)
        app = self.launch()
        clicks = 0
        while clicks < 2000:
            # A batch of clicks in one xdotool call, then a resize within or beyond the limits.
            batch = []
            width, height = app.content_size()
            for _ in range(40):
                # One click in eight is a right click, which may open a link's context menu.
                button = "3" if rng.randrange(8) == 0 else "1"
                batch += ["mousemove", "--window", app.window, str(rng.randrange(width)),
                          str(rng.randrange(height)), "mousedown", button, "mouseup", button]
            run("xdotool", *batch, timeout=60)
            clicks += 40
            app.request_size(rng.randrange(600, 1000), rng.randrange(450, 800))
            self.assertIsNone(app.process.poll(), f"veltrane died after {clicks} clicks (seed {SEED})")

        # Random clicks reach every link there is, so no address can mark their
        # end; the close request does: it is handled after every click before it.
        wait_for(lambda: not app.zombies(), timeout=120, what=lambda: f"no defunct children (have {app.zombies()})")
        w, h = app.content_size()
        self.assertTrue(800 <= w <= 810 and 620 <= h <= 650, (w, h))
        app.close_via_window_manager()
        self.assertEqual(app.wait_exit(timeout=120), 0, app.stderr_text())
        self.assertEndsCleanly(app)
        wait_for(lambda: not processes_with_log(app.browser_log), timeout=30, what="the last browsers to end")

        opened = app.opened()
        self.assertGreater(len(opened), 0)
        unexpected = [a for a in opened if a not in ALLOWED]
        self.assertEqual(unexpected, [], f"seed {SEED}")

    def test_no_browser_anywhere_leaves_the_program_responsive(self):
        # A recorder that fails as a missing program would, at every place the
        # framework looks: on PATH, and over /etc/alternatives in a private mount
        # namespace, so no real browser starts on a developer's machine.
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        path_dir, alternatives = os.path.join(tmp.name, "bin"), os.path.join(tmp.name, "alternatives")
        tried = os.path.join(tmp.name, "tried.log")
        os.mkdir(path_dir)
        shutil.copytree("/etc/alternatives", alternatives, symlinks=True) if os.path.isdir("/etc/alternatives") \
            else os.mkdir(alternatives)
        for place in BROWSER_PLACES:
            target = os.path.join(alternatives if place.startswith("/") else path_dir, os.path.basename(place))
            if os.path.lexists(target):
                os.remove(target)
            with open(target, "w") as f:
                f.write(f'#!/bin/sh\nprintf "%s\\t%s\\n" "{place}" "$1" >>"{tried}"\nexit 127\n')
            os.chmod(target, 0o755)

        wrapper = (shutil.which("unshare"), "--user", "--map-root-user", "--mount", "/bin/sh", "-c",
                   f'{shutil.which("mount")} --bind "$0" /etc/alternatives && exec "$@"', alternatives)
        if run(*wrapper, "/bin/true", check=False).returncode != 0:
            if os.path.exists("/etc/alternatives/x-www-browser"):
                self.skipTest("no private mount namespace here to hide /etc/alternatives/x-www-browser")
            wrapper = ()
        app = self.launch(browser=False, env={"PATH": path_dir}, wrapper=wrapper)

        def attempts():
            try:
                with open(tried) as f:
                    return [tuple(line.split("\t")) for line in f.read().splitlines()]
            except FileNotFoundError:
                return []

        def failure_messages():
            return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name",
                       "^Browser Not Started$", check=False).stdout.split()

        # Without a namespace nothing stands at /etc/alternatives to note the attempt.
        places_noted = len(BROWSER_PLACES) - (0 if wrapper else 1)
        launches = 0

        def launch(bounds):
            nonlocal launches
            app.click_bounds(bounds)
            launches += 1
            wait_for(lambda: len(attempts()) >= launches * places_noted and not app.browsers_running(),
                     timeout=20, what=lambda: f"every place tried for launch {launches} (have {len(attempts())})")
            # The program says no browser started; its message may cover the next
            # link, so it is closed through the window manager before going on.
            for message in wait_for(failure_messages, timeout=20, what="the message that no browser started"):
                run("wmctrl", "-i", "-c", message)
            wait_for(lambda: not failure_messages(), timeout=10, what="the message to close")

        for n in (1, 15, 30):
            app.click_bounds(generate_button_bounds(n))
            launch(release_link_bounds(n))
            launch(release_link_bounds(n))
        launch(INFO_LINKS[0][1])

        tried_places = [place for place, _ in attempts()]
        if not wrapper:
            tried_places += ["/etc/alternatives/x-www-browser"] * launches
        self.assertEqual(sorted(tried_places), sorted(BROWSER_PLACES * launches))

        # Still responsive: it follows a resize and quits on request.
        app.request_size(810, 650)
        wait_for(lambda: app.content_size() == (810, 650), timeout=5, what="the resize")
        wait_for(lambda: not app.zombies(), timeout=10, what="no defunct children")
        app.close_via_window_manager()
        self.assertEndsCleanly(app)

"""Hostile clients on the accessibility bus: any process of the user can send
the program any request there. Every request of the table in atspi_requests is
answered within a bound, with a reply or a D-Bus error, and leaves the program
alive and silent. The same table against a small GTK 3 window is reported for
comparison, not asserted."""

import json
import os
import re
import signal
import subprocess
import sys
import time
import unittest

from atspi_bus import SessionBus, client_python
from harness import HERE, INFO_LINKS, App, AppTestCase, centre, run, wait_for

# A reply slower than this counts as none: the table's slowest answer takes a few milliseconds.
ANSWER_BOUND_MS = 10000
GTK_WINDOW = os.path.join(HERE, "gtk3_window.py")


class GtkWindow:
    """The comparison: python3-gi's GTK 3 with its own atk-bridge."""

    def __init__(self, env):
        self.stderr_path = os.path.join(env["XDG_RUNTIME_DIR"], f"gtk-{time.monotonic_ns()}.txt")
        self.stderr = open(self.stderr_path, "w")
        self.process = subprocess.Popen([client_python(), GTK_WINDOW], env={**os.environ, **env},
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    @property
    def pid(self):
        return self.process.pid

    def stderr_text(self):
        self.stderr.flush()
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def cleanup(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.stderr.close()


REQUESTS = os.path.join(HERE, "atspi_requests.py")


def run_table(bus, start, log=None):
    """Sends the whole table: a fresh program for each group of cases (one
    interface), and a fresh one again after any case that ended the program
    or left it unanswering. [outcome] in table order."""
    outcomes = []
    index = 0
    while index is not None:
        program = start()
        try:
            result = subprocess.run([client_python(), REQUESTS, str(program.pid), program.stderr_path, str(index),
                                     str(ANSWER_BOUND_MS)], env={**os.environ, **bus.env}, capture_output=True,
                                    text=True, timeout=900)
        finally:
            end(program)
        if result.returncode != 0:
            raise AssertionError("the request client failed: " + result.stderr)
        lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
        index = lines.pop()["next"]
        for outcome in lines:
            if log is not None and (not outcome["alive"] or outcome["kind"] not in ("reply", "error")):
                print(f"  {describe(outcome)}", file=log, flush=True)
        outcomes += lines
    return outcomes


def end(program):
    """A terminate request, as a session's end sends it: a program that the kill
    in cleanup ended would leave its shared window images behind."""
    if program.process.poll() is None:
        program.process.terminate()
        try:
            program.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    program.cleanup()


def describe(o):
    return (f"{o['interface']}.{o['method']}{o['args']} on {o['target']}: {o['kind']} after {o['seconds']:.2f} s, "
            f"{'alive' if o['alive'] else 'ended or unanswering'}, stderr {o['stderr'].strip()[:300]!r}")


def summary(outcomes, seconds):
    answered = [o for o in outcomes if o["kind"] in ("reply", "error")]
    return {
        "calls": len(outcomes),
        "answered": len(answered),
        "replies": sum(o["kind"] == "reply" for o in outcomes),
        "errors": sum(o["kind"] == "error" for o in outcomes),
        "unanswered": len(outcomes) - len(answered),
        "ended or hung": sum(not o["alive"] for o in outcomes),
        "stderr lines": sum(len([line for line in o["stderr"].splitlines() if line.strip()]) for o in outcomes),
        "CRITICAL lines": sum(o["stderr"].count("CRITICAL") for o in outcomes),
        "slowest answer (s)": round(max((o["seconds"] for o in answered), default=0), 3),
        "time (s)": round(seconds, 1),
    }


class BusTestCase(AppTestCase):
    def setUp(self):
        self.assertIsNotNone(client_python(), "no Python with pyatspi (Debian: python3-pyatspi)")
        self.bus = SessionBus()
        self.addCleanup(self.bus.close)

    def start_veltrane(self):
        return App(env=self.bus.env)

    def start_gtk(self):
        return GtkWindow(self.bus.env)


class HostileClientTests(BusTestCase):
    def test_every_request_is_answered_and_leaves_the_program_alive_and_silent(self):
        began = time.monotonic()
        outcomes = run_table(self.bus, self.start_veltrane, log=sys.stderr)
        ours = summary(outcomes, time.monotonic() - began)

        # The toolkit is the same in every build: the sanitizer build leaves the comparison to the other.
        if os.environ.get("VELTRANE_COMPARE_GTK", "1") == "1":
            began = time.monotonic()
            theirs = summary(run_table(self.bus, self.start_gtk), time.monotonic() - began)
            print("\nbad-request table        Veltrane   GTK 3 window", file=sys.stderr)
            for key in ours:
                print(f"  {key:22} {ours[key]:>9}   {theirs[key]:>9}", file=sys.stderr)
        else:
            print("\nbad-request table, Veltrane: " + ", ".join(f"{k} {v}" for k, v in ours.items()), file=sys.stderr)

        failures = [o for o in outcomes if o["kind"] not in ("reply", "error") or not o["alive"] or o["stderr"].strip()]
        self.assertEqual([describe(o) for o in failures[:40]], [], f"{len(failures)} requests failed")



class PrivateSocketTests(BusTestCase):
    """Under an X server of its own: after the GTK windows that the table ends,
    the window manager there frames no new window."""

    def test_no_private_socket_takes_connections(self):
        # The bridge's own socket would take any number of connections, unseen by the
        # checks on the bus: the program offers none, and every client stays on the bus.
        app = self.start_veltrane()
        self.addCleanup(app.cleanup)
        result = subprocess.run([client_python(), REQUESTS, "address", str(app.pid)], env={**os.environ, **self.bus.env},
                                capture_output=True, text=True, timeout=60, check=True)
        self.assertEqual(json.loads(result.stdout), ["reply", [""]])
        self.assertEqual([entry for entry in os.listdir(self.bus.env["XDG_RUNTIME_DIR"]) if entry.startswith("at-spi2-")], [])
        # Clients by the hundred cost the program no descriptor: they reach it through the bus.
        before = descriptors(app.pid)
        clients = [subprocess.Popen([client_python(), REQUESTS, "address", str(app.pid)],
                                    env={**os.environ, **self.bus.env}, stdout=subprocess.DEVNULL)
                   for _ in range(20)]
        for client in clients:
            self.assertEqual(client.wait(timeout=60), 0)
        self.assertEqual(descriptors(app.pid), before)
        self.assertEqual(app.stderr_text(), "")
        app.send_signal(signal.SIGTERM)
        self.assertEndsCleanly(app)


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def heap_in_use_kb(pid):
    """kB that the program's heap holds for it now (glibc's mallinfo2, every arena),
    read through gdb. Unlike resident pages this goes back down when memory is
    freed, so it does not depend on how many objects were alive at once."""
    result = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx",
                             "-ex", "set $info = (unsigned long *) malloc(80)",
                             "-ex", "call ((void (*)(unsigned long *)) mallinfo2)($info)",
                             "-ex", "print $info[7]", "-ex", "call (void) free($info)"],
                            capture_output=True, text=True, timeout=60)
    if "ptrace: Operation not permitted" in result.stderr:
        raise unittest.SkipTest("gdb may not attach here (kernel.yama.ptrace_scope): the heap is not read")
    values = re.findall(r"^\$\d+ = (\d+)$", result.stdout, re.M)
    if not values:
        raise AssertionError("gdb read no heap figure: " + result.stdout + result.stderr)
    return int(values[-1]) // 1024


def menu_windows(app):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name", "^menu$",
               check=False).stdout.split()


class ClosedMenuTests(AppTestCase):
    """A screen reader reads each context menu while it is open; once closed,
    the menu's objects are gone from the tree and from the heap."""

    # The heap's figure grows over the first few dozen menus (the framework's and
    # the toolkit's tables finding their size); after that it moved by +1 to +65 kB,
    # however many menus followed.
    WARM_UP = 60
    MENUS = 160
    # The bridge lends each object it gave a client for 15 s: after that, none is held for a client.
    LEASE_S = 17
    # Kept, each menu's objects took ~1.6 kB: 256 kB over the counted menus.
    HEAP_SLACK_KB = 128

    def setUp(self):
        self.assertIsNotNone(client_python(), "no Python with pyatspi (Debian: python3-pyatspi)")
        self.bus = SessionBus()
        self.addCleanup(self.bus.close)
        self.app = self.launch(env=self.bus.env)
        self.walker = subprocess.Popen([client_python(), REQUESTS, "walk", str(self.app.pid)],
                                       env={**os.environ, **self.bus.env}, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_walker)
        self.assertEqual(self.walker.stdout.readline().strip(), "ready")
        self.terms = centre(dict((name, bounds) for name, bounds, _ in INFO_LINKS)["termsLink"])

    def stop_walker(self):
        self.walker.stdin.close()
        self.walker.wait(timeout=30)

    def ask(self, line):
        self.walker.stdin.write(line + "\n")
        self.walker.stdin.flush()
        return json.loads(self.walker.stdout.readline())

    def menu_read_and_closed(self):
        """Opens the link's context menu, reads the whole tree, closes the menu: the paths read."""
        run("xdotool", "mousemove", "--window", self.app.window, *map(str, self.terms), "click", "3")
        wait_for(lambda: menu_windows(self.app), timeout=10, what="the context menu")
        paths = self.ask("walk")
        run("xdotool", "key", "Escape")
        wait_for(lambda: not menu_windows(self.app), timeout=10, what="the menu to close")
        return paths

    def test_a_closed_menu_leaves_nothing_in_the_tree_or_the_heap(self):
        plain = self.ask("walk")
        with_menu = self.menu_read_and_closed()
        menu_paths = [path for path in with_menu if path not in plain]
        self.assertGreater(len(menu_paths), 1, "the menu and its items were read")
        # Once the menu is gone, so are its objects: a client that asks is told so.
        wait_for(lambda: self.ask("stale " + " ".join(menu_paths)) == ["error"] * len(menu_paths), timeout=10,
                 what="the closed menu's objects to be gone")
        self.assertEqual(self.ask("walk"), plain)

        for _ in range(self.WARM_UP):
            self.menu_read_and_closed()
        time.sleep(self.LEASE_S)
        before = heap_in_use_kb(self.app.pid)
        for _ in range(self.MENUS):
            self.menu_read_and_closed()
        time.sleep(self.LEASE_S)
        grown = heap_in_use_kb(self.app.pid) - before
        print(f"\nheap in use after {self.MENUS} menus read by a client: {grown:+d} kB", file=sys.stderr)
        self.assertLess(grown, self.HEAP_SLACK_KB)
        self.assertEqual(self.app.stderr_text(), "")
        self.app.send_signal(signal.SIGTERM)
        self.assertEndsCleanly(self.app)


if __name__ == "__main__":
    unittest.main()

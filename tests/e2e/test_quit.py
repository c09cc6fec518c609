"""Every way out ends the process cleanly with status 0."""

import ctypes
import os
import signal
import subprocess
import time
import unittest

from harness import BINARY, AppTestCase, default_signal_state, run, wait_for


def close_request(app):
    app.close_via_window_manager()


def quit_key(app):
    run("xdotool", "windowactivate", "--sync", app.window)
    run("xdotool", "key", "--clearmodifiers", "ctrl+q")


def signal_path(signum):
    def send(app):
        app.send_signal(signum)
    send.__name__ = signal.Signals(signum).name
    return send


QUIT_PATHS = [close_request, signal_path(signal.SIGTERM), signal_path(signal.SIGHUP),
              signal_path(signal.SIGINT), quit_key]


def alive(pid):
    """Running, not merely an unreaped zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2] != "Z"


class QuitTests(AppTestCase):
    def test_each_quit_path_ends_with_status_zero(self):
        for path in QUIT_PATHS:
            with self.subTest(path=path.__name__):
                app = self.launch()
                path(app)
                self.assertEndsCleanly(app)

    def test_signal_to_any_thread_is_caught(self):
        app = self.launch()
        # The framework's timer thread starts with the first timer, which a slow
        # start may not have reached when the window shows.
        others = wait_for(lambda: sorted(int(t) for t in os.listdir(f"/proc/{app.pid}/task") if int(t) != app.pid),
                          timeout=20, what="a thread besides the main one")
        libc = ctypes.CDLL(None, use_errno=True)
        libc.tgkill.argtypes = (ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self.assertEqual(libc.tgkill(app.pid, others[-1], signal.SIGTERM), 0, os.strerror(ctypes.get_errno()))
        self.assertEndsCleanly(app)

    def test_quit_while_a_browser_is_still_running(self):
        # A browser that outlives the program must neither hold up its exit nor end with it.
        linger = 60
        app = self.launch(env={"VELTRANE_BROWSER_LINGER": str(linger)})
        pids_file = app.browser_log + ".pids"
        self.addCleanup(lambda: [os.kill(pid, signal.SIGKILL) for pid in browser_pids() if alive(pid)])

        def browser_pids():
            try:
                with open(pids_file) as f:
                    return [int(line) for line in f.read().split()]
            except FileNotFoundError:
                return []

        run("xdotool", "mousemove", "--window", app.window, "652", "16", "click", "1")
        app.wait_opened(1)
        (browser,) = wait_for(browser_pids, what="the browser's process id")
        self.assertTrue(alive(browser))

        app.send_signal(signal.SIGTERM)
        self.assertEndsCleanly(app)
        self.assertTrue(alive(browser), "the browser ended with the program, or before it exited")


class RepeatedQuitTests(AppTestCase):
    def test_a_hundred_launches_closed_at_once_in_turn(self):
        for i in range(100):
            path = QUIT_PATHS[i % len(QUIT_PATHS)]
            with self.subTest(launch=i, path=path.__name__):
                app = self.launch()
                path(app)
                self.assertEndsCleanly(app)
                app.cleanup()


# Milliseconds after the program was started, for each quit signal.
EARLY_DELAYS_MS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 25, 30, 35, 40, 45, 50]
QUIT_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


def startup_state(pid):
    """(signals the process catches, its number of threads, whether it has a socket
    open), read from /proc; None once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f.read().splitlines() if ":" in line)
        links = []
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                links.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
            except OSError:
                pass
    except OSError:
        return None
    caught = int(fields["SigCgt"].strip(), 16)
    return caught, int(fields["Threads"]), any(link.startswith("socket:") for link in links)


class StartupQuitTests(unittest.TestCase):
    def test_a_quit_signal_at_any_moment_of_the_start_ends_with_status_zero(self):
        # Before the program's first instruction the dynamic loader runs (a few
        # milliseconds), where no program can catch a signal. A run counts as that
        # only if, just before the signal, the process neither caught it nor had
        # done anything of its own: one thread, no socket.
        before_first_instruction = 0
        for signum in QUIT_SIGNALS:
            for delay in EARLY_DELAYS_MS:
                with self.subTest(signal=signal.Signals(signum).name, delay_ms=delay):
                    app = subprocess.Popen([BINARY], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           preexec_fn=default_signal_state)
                    self.addCleanup(lambda p=app: p.poll() is None and (p.kill(), p.wait()))
                    started = time.monotonic()
                    remaining = delay / 1000 - (time.monotonic() - started)
                    if remaining > 0:
                        time.sleep(remaining)
                    state = startup_state(app.pid)
                    app.send_signal(signum)
                    try:
                        _, stderr = app.communicate(timeout=60)
                    except subprocess.TimeoutExpired:
                        app.kill()
                        app.wait()
                        self.fail("still running a minute after the signal")
                    in_loader = state is not None and not state[0] & (1 << (signum - 1)) and state[1] == 1 \
                        and not state[2]
                    if in_loader and app.returncode == -signum:
                        before_first_instruction += 1
                        continue
                    self.assertEqual(app.returncode, 0, f"state before the signal {state}; {stderr.decode()}")
        print(f"{before_first_instruction} of {len(QUIT_SIGNALS) * len(EARLY_DELAYS_MS)} signals came "
              "before the program's first instruction")

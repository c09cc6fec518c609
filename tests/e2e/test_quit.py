"""Every way out ends the process cleanly with status 0."""

import ctypes
import os
import signal
import subprocess

from harness import AppTestCase, run, wait_for

SYS_TGKILL = 234  # x86_64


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


class QuitTests(AppTestCase):
    def test_each_quit_path_ends_with_status_zero(self):
        for path in QUIT_PATHS:
            with self.subTest(path=path.__name__):
                app = self.launch()
                path(app)
                self.assertEndsCleanly(app)

    def test_a_hundred_launches_closed_at_once_in_turn(self):
        for i in range(100):
            path = QUIT_PATHS[i % len(QUIT_PATHS)]
            with self.subTest(launch=i, path=path.__name__):
                app = self.launch()
                path(app)
                self.assertEndsCleanly(app)
                app.cleanup()

    def test_signal_to_any_thread_is_caught(self):
        app = self.launch()
        tasks = sorted(int(t) for t in os.listdir(f"/proc/{app.pid}/task"))
        others = [t for t in tasks if t != app.pid]
        self.assertTrue(others, "the framework runs no thread besides the main one")
        libc = ctypes.CDLL(None, use_errno=True)
        self.assertEqual(libc.syscall(SYS_TGKILL, app.pid, others[-1], signal.SIGTERM), 0)
        self.assertEndsCleanly(app)

    def test_quit_while_a_browser_is_still_running(self):
        # A browser that outlives the program must neither block nor be killed by its exit.
        app = self.launch(env={"VELTRANE_BROWSER_LINGER": "1"})
        run("xdotool", "mousemove", "--window", app.window, "652", "16", "click", "1")
        app.wait_opened(1)
        app.send_signal(signal.SIGTERM)
        self.assertEndsCleanly(app)

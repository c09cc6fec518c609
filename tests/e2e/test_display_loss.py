"""The display goes away while the program runs: it ends with status 1 and one
line on standard error naming the display, as when there is none at start.
Each test brings its own X server, so that it can take it away."""

import os
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

from atspi_bus import SessionBus
from harness import BINARY, run, segment_creators, shared_segments, wait_for


class XServer:
    """A private Xvfb, reached through a Unix socket."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.number = int(f.readline())
        self.display = f":{self.number}"

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


class ForwardedLink:
    """A TCP display, like the one an `ssh -X` link offers, forwarding to the
    server's Unix socket until cut."""

    def __init__(self, server):
        # Display N is TCP port 6000 + N; any free port above 6000 will do.
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        number = self.listener.getsockname()[1] - 6000
        assert number > 0, "an ephemeral port below 6000"
        self.listener.listen(4)
        self.display = f"127.0.0.1:{number}"
        self.server_path = f"/tmp/.X11-unix/X{server.number}"
        self.sockets = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            upstream.connect(self.server_path)
            with self.lock:
                self.sockets += [client, upstream]
            for source, target in ((client, upstream), (upstream, client)):
                threading.Thread(target=self._pump, args=(source, target), daemon=True).start()

    @staticmethod
    def _pump(source, target):
        try:
            while data := source.recv(65536):
                target.sendall(data)
        except OSError:
            pass

    def cut(self):
        self.listener.close()
        with self.lock:
            for s in self.sockets:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()


def segment_exists(segment):
    listed = subprocess.run(["ipcs", "-m"], capture_output=True, text=True, check=True).stdout.splitlines()
    return any(line.split()[1:2] == [str(segment)] for line in listed)


class DisplayLossTests(unittest.TestCase):
    def start(self, display, server_display):
        """Starts the program on display and waits for its window on the server."""
        self.stderr = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(self.stderr.close)
        env = dict(os.environ, DISPLAY=display)
        app = subprocess.Popen([BINARY], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)
        self.addCleanup(lambda: app.poll() is None and (app.kill(), app.wait()))
        look = dict(os.environ, DISPLAY=server_display)

        def window():
            if app.poll() is not None:
                raise AssertionError(f"veltrane exited early with {app.returncode}")
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name",
                                    "^Veltrane$"], env=look, capture_output=True, text=True).stdout.split()
            return found[-1] if found else None

        self.find_window = window
        wait_for(window, timeout=20, what="the Veltrane window")
        return app

    def assertReportsLossOf(self, app, display):
        try:
            status = app.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise AssertionError("veltrane kept running without its display")
        self.stderr.seek(0)
        # Debug builds of the framework log every X error it ignores; without
        # a window manager there are some (atoms no window manager has made).
        lines = [line for line in self.stderr.read().splitlines() if not line.startswith("ERROR: X returned ")]
        self.assertEqual(status, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("display", lines[0])
        self.assertIn(f'"{display}"', lines[0])

    def server(self):
        server = XServer()
        self.addCleanup(server.stop)
        return server

    def assertLeavesNoSharedImages(self, segments):
        # Left marked only for a normal end, they would stay until the machine restarts.
        self.assertEqual([s for s in segments if segment_exists(s)], [])

    def test_the_x_server_ends(self):
        server = self.server()
        app = self.start(server.display, server.display)
        segments = wait_for(lambda: shared_segments(app.pid), timeout=10, what="the window's shared image")
        server.stop()
        self.assertReportsLossOf(app, server.display)
        self.assertLeavesNoSharedImages(segments)

    def test_a_forwarded_link_drops(self):
        server = self.server()
        link = ForwardedLink(server)
        self.addCleanup(link.cut)
        app = self.start(link.display, server.display)
        link.cut()
        self.assertReportsLossOf(app, link.display)

    def test_the_connection_is_killed(self):
        # What xkill does, and a window manager when it kills a hung client.
        server = self.server()
        app = self.start(server.display, server.display)
        # The framework may still replace its first window, so kill the one there is now.
        def killed():
            window = self.find_window()
            return window and subprocess.run(["xkill", "-id", window], capture_output=True, timeout=20,
                                             env=dict(os.environ, DISPLAY=server.display)).returncode == 0

        segments = wait_for(lambda: shared_segments(app.pid), timeout=10, what="the window's shared image")
        wait_for(killed, timeout=20, what="xkill to find the window")
        self.assertReportsLossOf(app, server.display)
        self.assertLeavesNoSharedImages(segments)


# Milliseconds after the program was started, every half millisecond.
EARLY_LOSS_DELAYS_MS = [n / 2 for n in range(41)]


class EarlyDisplayLossTests(unittest.TestCase):
    def test_the_x_server_ends_at_any_moment_of_the_start(self):
        # Whatever the program was doing, from the check for a display to the
        # first window: status 1 and the one line, nothing else said, no crash,
        # no shared image left behind.
        for delay in EARLY_LOSS_DELAYS_MS:
            with self.subTest(delay_ms=delay):
                server = XServer()
                self.addCleanup(server.stop)
                # An earlier process with the same id may have left one.
                before = set(segment_creators())
                app = subprocess.Popen([BINARY], env=dict(os.environ, DISPLAY=server.display),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=app: p.poll() is None and (p.kill(), p.wait()))
                started = time.monotonic()
                remaining = delay / 1000 - (time.monotonic() - started)
                if remaining > 0:
                    time.sleep(remaining)
                server.process.kill()
                try:
                    _, stderr = app.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    self.fail("still running a minute after its display went")
                server.stop()
                lines = [line for line in stderr.decode(errors="replace").splitlines()
                         if not line.startswith("ERROR: X returned ")]
                self.assertEqual(app.returncode, 1, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], f'^veltrane: .*display "{server.display}"')
                left = [segment for segment, creator in segment_creators().items()
                        if creator == app.pid and segment not in before]
                for segment in left:
                    subprocess.run(["ipcrm", "-m", str(segment)], capture_output=True)
                self.assertEqual(left, [], "shared images left behind")


def lose_display(app, server):
    server.process.kill()


def quit_signal(app, server):
    app.send_signal(signal.SIGTERM)


# How the program ends, and its status then.
ENDS = [("display lost", lose_display, 1), ("quit signal", quit_signal, 0)]


class AccessibilitySocketTests(unittest.TestCase):
    def test_nothing_of_the_bridge_stays_in_the_runtime_folder_at_each_end(self):
        # The guard offers clients no socket of the program's own, so atk-bridge
        # makes none; were one made, the ends by _exit would leave it unless
        # removed (LinuxSocketFiles, whose unit test makes one). Either way
        # nothing may stay in XDG_RUNTIME_DIR once a client has read the tree.
        for name, end, status in ENDS:
            with self.subTest(end=name):
                bus = SessionBus()
                self.addCleanup(bus.close)
                server = XServer()
                self.addCleanup(server.stop)
                before = set(os.listdir(bus.tmp.name))
                app = subprocess.Popen([BINARY], env={**os.environ, **bus.env, "DISPLAY": server.display},
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.addCleanup(lambda p=app: p.poll() is None and (p.kill(), p.wait()))
                bus.client("tree")

                end(app, server)
                _, stderr = app.communicate(timeout=60)
                self.assertEqual(app.returncode, status, stderr.decode(errors="replace"))
                self.assertEqual(set(os.listdir(bus.tmp.name)) - before, set())


if __name__ == "__main__":
    unittest.main()

"""Orca, Debian's screen reader, as a blind user runs it, on a private session
bus: what it says is read from its debug log.

Orca gets a home, settings and XDG folders of its own in a temporary folder, so
nothing lands in the user's; its customisations file reopens its debug log
line-buffered, so that the log is written as it goes. It is never started with
--replace, which kills the user's other Orca processes; it refuses to start
while another Orca of the user runs, which the tests take as a failure.
speech-dispatcher, which Orca starts, speaks with espeak-ng into ALSA's null
device and is ended with Orca. With VELTRANE_KEEP_ORCA_LOG set to a file name,
Orca's debug log is copied there when the session ends, to read a failed run."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from harness import wait_for

CUSTOMIZATIONS = """\
from orca import debug
debug.debugFile = open({log!r}, "w", buffering=1)
debug.debugLevel = debug.LEVEL_INFO
"""

SPEECHD_CONFIG = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
Timeout 2
"""

SPOKEN = re.compile(r"SPEECH OUTPUT: '([^']*)'")
TIMING = re.compile(r"TOTAL PROCESSING TIME: ([0-9.]+)")


class Orca:
    def __init__(self, bus_env):
        self.tmp = tempfile.TemporaryDirectory(prefix="veltrane-orca-")
        home = self.tmp.name
        self.prefs = os.path.join(home, "orca")
        self.log = os.path.join(home, "orca-debug.log")
        config = os.path.join(home, "config")
        for folder in (self.prefs, os.path.join(config, "speech-dispatcher")):
            os.makedirs(folder)
        with open(os.path.join(self.prefs, "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS.format(log=self.log))
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONFIG)
        self.env = {**os.environ, **bus_env, "HOME": home, "XDG_CONFIG_HOME": config,
                    "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
                    "XDG_STATE_HOME": os.path.join(home, "state")}
        self.runtime_dir = bus_env["XDG_RUNTIME_DIR"]
        self.process = None

    def start(self):
        self.process = subprocess.Popen(["orca", "--user-prefs", self.prefs], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                        start_new_session=True)
        wait_for(lambda: "Screen reader on." in self.spoken() or self.process.poll() is not None, timeout=60,
                 what="Orca to start")
        if self.process.poll() is not None:
            raise AssertionError("Orca did not start: " + self.process.stderr.read())

    def spoken(self):
        """Everything Orca has said so far, utterance by utterance."""
        if not os.path.exists(self.log):
            return []
        with open(self.log, errors="replace") as f:
            return SPOKEN.findall(f.read())

    def processing_times(self):
        with open(self.log, errors="replace") as f:
            return [float(t) for t in TIMING.findall(f.read())]

    def says_after(self, action, expected, timeout=10):
        """Runs action(); what Orca then says, once it has said every text in expected."""
        before = len(self.spoken())
        action()
        wait_for(lambda: all(any(e in s for s in self.spoken()[before:]) for e in expected), timeout=timeout,
                 what=lambda: f"Orca to say {expected} (it said {self.spoken()[before:]})")
        return self.spoken()[before:]

    def says_nothing_more_after(self, action, settle=1.5):
        before = len(self.spoken())
        action()
        time.sleep(settle)
        return self.spoken()[before:]

    def _speech_dispatchers(self):
        """The speech-dispatcher this Orca started: it runs in this bus's runtime folder."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if not f.read().startswith("speech-dispatch"):
                        continue
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if f"XDG_RUNTIME_DIR={self.runtime_dir}".encode() in f.read().split(b"\0"):
                        found.append(int(pid))
            except OSError:
                continue
        return found

    def close(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        for pid in self._speech_dispatchers():
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        wait_for(lambda: not self._speech_dispatchers(), timeout=10, what="speech-dispatcher to end")
        if self.process is not None:
            self.process.stderr.close()
        keep = os.environ.get("VELTRANE_KEEP_ORCA_LOG")
        if keep and os.path.exists(self.log):
            shutil.copy(self.log, keep)
        self.tmp.cleanup()

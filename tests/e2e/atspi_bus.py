"""A private desktop session bus with the AT-SPI accessibility bus on it, as a
GNOME, KDE or Xfce session runs them, and the pyatspi client that reads it."""

import json
import os
import shutil
import subprocess
import tempfile

from harness import HERE, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CLIENT = os.path.join(HERE, "atspi_client.py")

SESSION_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <servicedir>/usr/share/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def client_python():
    """A Python that imports pyatspi: the system's, whatever runs the tests."""
    for candidate in ("/usr/bin/python3", shutil.which("python3")):
        if candidate and subprocess.run([candidate, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return candidate
    return None


class SessionBus:
    """dbus-daemon --session in a directory of its own, with or without the accessibility bus."""

    def __init__(self, accessibility=True, settings_in_memory=False):
        self.tmp = tempfile.TemporaryDirectory(prefix="veltrane-bus-")
        config = os.path.join(self.tmp.name, "session.conf")
        with open(config, "w") as f:
            f.write(SESSION_CONFIG.format(dir=self.tmp.name))
        read_end, write_end = os.pipe()
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                        f"--print-address={write_end}"], pass_fds=(write_end,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.address = f.readline().strip()
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address, "XDG_RUNTIME_DIR": self.tmp.name}
        if settings_in_memory:
            # The launcher keeps the switch in the desktop's settings (dconf, in the
            # user's home) when a client sets it: in memory instead, for every
            # process of this session.
            self.env["GSETTINGS_BACKEND"] = "memory"
        self.launcher = None
        if accessibility is not None:
            # As a desktop with its accessibility switch on (or off) starts it.
            self.launcher = subprocess.Popen([LAUNCHER, "--launch-immediately", f"--a11y={int(accessibility)}"],
                                             env={**os.environ, **self.env},
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(self._bus_is_there, timeout=15, what="the accessibility bus")

    def _bus_daemon(self, method, name):
        """Asks the session bus itself, which never starts a service to answer."""
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                 "/org/freedesktop/DBus", "org.freedesktop.DBus." + method, "string:" + name],
                                env={**os.environ, **self.env}, capture_output=True, text=True)
        return result.stdout if result.returncode == 0 else ""

    def _bus_is_there(self):
        # Only once the launcher owns its name: a call to org.a11y.Bus before that
        # would have the session bus start a second launcher from its service
        # file, with the desktop's settings (accessibility off) instead of ours.
        if "boolean true" not in self._bus_daemon("NameHasOwner", "org.a11y.Bus"):
            return False
        owner = self._bus_daemon("GetConnectionUnixProcessID", "org.a11y.Bus").split()
        if not owner or owner[-1] != str(self.launcher.pid):
            raise AssertionError(f"org.a11y.Bus is owned by process {owner[-1] if owner else '?'}, "
                                 f"not by the launcher {self.launcher.pid}")
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus.GetAddress"], env={**os.environ, **self.env},
                                capture_output=True, text=True)
        return result.returncode == 0 and "unix:" in result.stdout

    def set_status(self, prop, value):
        """Sets an org.a11y.Status switch as a screen reader or the desktop's settings do."""
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:" + prop,
                        f"variant:boolean:{'true' if value else 'false'}"],
                       env={**os.environ, **self.env}, capture_output=True, check=True, timeout=30)

    def client(self, *args, timeout=60):
        """Runs one client command; its standard output."""
        result = subprocess.run([client_python(), CLIENT, *args], env={**os.environ, **self.env},
                                capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise AssertionError(f"atspi client {' '.join(args)} failed: {result.stderr}")
        return result.stdout

    def client_json(self, *args):
        return json.loads(self.client(*args))

    def start_client(self, *args):
        """A client command left running, for events; read its output with finish()."""
        process = subprocess.Popen([client_python(), CLIENT, *args], env={**os.environ, **self.env},
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = process.stdout.readline()
        if line.strip() != "ready":
            process.kill()
            raise AssertionError("atspi client did not start: " + line + process.stderr.read())
        return process

    @staticmethod
    def finish(process, timeout=60):
        out, err = process.communicate(timeout=timeout)
        if process.returncode != 0:
            raise AssertionError("atspi client failed: " + err)
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def close(self):
        for process in (self.launcher, self.daemon):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.tmp.cleanup()

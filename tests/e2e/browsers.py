"""Browsers that fail, for tests of what happens when none can be started.

The framework's launch runs `xdg-open ADDRESS || /etc/alternatives/x-www-browser
ADDRESS || firefox ADDRESS || ...` through /bin/sh. A recording xdg-open that
exits with a failure status goes first on PATH, followed by failing recorders
for every other name the chain looks up on PATH. The system's browser
alternative is tried by its absolute path: where it exists, the program runs in
a mount namespace of its own in which a failing recorder is bound over it, so
that no real browser ever starts.
"""

import os
import shutil
import subprocess
import tempfile

SYSTEM_BROWSER = "/etc/alternatives/x-www-browser"
FALLBACK_NAMES = ("firefox", "mozilla", "google-chrome", "chromium-browser", "opera", "konqueror")


def failing_browsers(directory, status=3, fail_only=None, delay=0, others_delay=0):
    """Writes a recording xdg-open that fails after `delay` seconds (for every
    address, or only for fail_only; the others succeed after `others_delay`) and
    failing recorders for the chain's other PATH names."""
    record = '#!/bin/sh\nprintf \'%s\\n\' "$1" >>"$VELTRANE_BROWSER_LOG"\n'
    fail = f"sleep {delay}; exit {status}"
    if fail_only:
        body = f'if [ "$1" = "{fail_only}" ]; then {fail}; fi\nsleep {others_delay}; exit 0\n'
    else:
        body = fail + "\n"
    scripts = {"xdg-open": record + body}
    for name in FALLBACK_NAMES:
        scripts[name] = '#!/bin/sh\nprintf \'%s %s\\n\' "${0##*/}" "$1" >>"$VELTRANE_FALLBACK_LOG"\nexit 1\n'
    for name, text in scripts.items():
        path = os.path.join(directory, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    return os.path.join(directory, FALLBACK_NAMES[0])


def without_system_browser(recorder):
    """A wrapper that runs the program with a failing recorder bound over the
    system's browser alternative, or () when there is none; None when that
    cannot be arranged here."""
    if not os.path.exists(SYSTEM_BROWSER):
        return ()
    unshare, mount = shutil.which("unshare"), shutil.which("mount")
    if unshare is None or mount is None:
        return None
    # By absolute paths: the program may run with a PATH that has none of them.
    namespace = [unshare, "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        namespace[1:1] = ["--user", "--map-root-user"]
    wrapper = (*namespace, "/bin/sh", "-c", f'{mount} --bind "$0" {SYSTEM_BROWSER} && exec "$@"', recorder)
    # The recorder must answer in the browser's place.
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "probe.log")
        subprocess.run([*wrapper, SYSTEM_BROWSER, "probe"], capture_output=True, timeout=30,
                       env={**os.environ, "VELTRANE_FALLBACK_LOG": log})
        try:
            with open(log) as f:
                answered = f.read() == os.path.basename(SYSTEM_BROWSER) + " probe\n"
        except FileNotFoundError:
            answered = False
    return wrapper if answered else None

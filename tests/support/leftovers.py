"""What the suite leaves on the machine: the first test records the state and
starts a watcher, the last one names whatever the suite left and fails on it.

    leftovers.py start STATE_DIR MARKER TMPDIR
    leftovers.py check STATE_DIR MARKER TMPDIR

Every test runs with VELTRANE_SUITE=MARKER in its environment, which all it
starts inherits, and with TMPDIR in the suite's own folder. Left behind counts:
a process that carries the marker, a SysV shared-memory segment or an X server
lock file that a process carrying it made (the watcher notes them while their
makers live: a segment's maker may be gone by the end), anything in TMPDIR, and
a new entry among the user's folders. Whatever is named is then removed."""

import json
import os
import shutil
import signal
import subprocess
import sys
import time

POLL_SECONDS = 0.05
WATCH_LIMIT_SECONDS = 6 * 3600
USER_FOLDERS = ("", ".config", ".local/share", ".local/state", ".cache")


def carries(pid, marker):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return f"VELTRANE_SUITE={marker}".encode() in f.read().split(b"\0")
    except OSError:
        return False


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def segments():
    """{id: (creator pid, bytes, attachments)} from /proc/sysvipc/shm."""
    found = {}
    with open("/proc/sysvipc/shm") as f:
        header = f.readline().split()
        for line in f:
            fields = dict(zip(header, line.split()))
            found[int(fields["shmid"])] = (int(fields["cpid"]), int(fields["size"]), int(fields["nattch"]))
    return found


def x_locks():
    """{path: server pid} of the X servers' lock files."""
    found = {}
    for name in os.listdir("/tmp"):
        if name.startswith(".X") and name.endswith("-lock"):
            try:
                with open(os.path.join("/tmp", name)) as f:
                    found[os.path.join("/tmp", name)] = int(f.read().strip())
            except (OSError, ValueError):
                pass
    return found


def user_entries():
    home = os.path.expanduser("~")
    found = set()
    for folder in USER_FOLDERS:
        try:
            found.update(os.path.join(folder, name) for name in os.listdir(os.path.join(home, folder)))
        except OSError:
            pass
    return found


def watch(state_dir, marker):
    """Notes the segments and X lock files that processes carrying the marker make."""
    ours_path = os.path.join(state_dir, "ours.json")
    seen_segments, seen_locks = set(segments()), set(x_locks())
    ours = {"segments": {}, "locks": {}, "unknown": []}
    deadline = time.monotonic() + WATCH_LIMIT_SECONDS
    stop = os.path.join(state_dir, "stop")
    while time.monotonic() < deadline:
        last = os.path.exists(stop)
        for segment, (creator, size, _) in segments().items():
            if segment not in seen_segments:
                seen_segments.add(segment)
                if carries(creator, marker):
                    ours["segments"][str(segment)] = f"{size} bytes, made by {creator} ({command_line(creator)})"
                elif not os.path.exists(f"/proc/{creator}"):
                    ours["unknown"].append(segment)
        for path, server in x_locks().items():
            if path not in seen_locks:
                seen_locks.add(path)
                if carries(server, marker):
                    ours["locks"][path] = server
        if last:
            break
        time.sleep(POLL_SECONDS)
    with open(ours_path + ".new", "w") as f:
        json.dump(ours, f)
    os.replace(ours_path + ".new", ours_path)


def start(state_dir, marker, tmp):
    shutil.rmtree(state_dir, ignore_errors=True)
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(state_dir)
    os.makedirs(tmp)
    with open(os.path.join(state_dir, "start.json"), "w") as f:
        json.dump({"user": sorted(user_entries())}, f)
    # Without the marker, detached: it outlives this test and is no leftover.
    env = {k: v for k, v in os.environ.items() if k != "VELTRANE_SUITE"}
    watcher = subprocess.Popen([sys.executable, os.path.abspath(__file__), "watch", state_dir, marker], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    with open(os.path.join(state_dir, "watcher.pid"), "w") as f:
        f.write(str(watcher.pid))


def check(state_dir, marker, tmp):
    left = []
    mine = {os.getpid(), os.getppid()}

    def marked_processes():
        return [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) not in mine and carries(p, marker)]

    # What the last tests started may still be on its way out.
    deadline = time.monotonic() + 15
    while marked_processes() and time.monotonic() < deadline:
        time.sleep(0.2)
    for pid in marked_processes():
        left.append(f"process {pid}: {command_line(pid)}")
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass

    ours_path = os.path.join(state_dir, "ours.json")
    open(os.path.join(state_dir, "stop"), "w").close()
    deadline = time.monotonic() + 30
    while not os.path.exists(ours_path) and time.monotonic() < deadline:
        time.sleep(0.1)
    if not os.path.exists(ours_path):
        left.append("the watcher of segments and X servers did not report (it was not running)")
        ours = {"segments": {}, "locks": {}, "unknown": []}
    else:
        with open(ours_path) as f:
            ours = json.load(f)

    existing = segments()
    for segment, what in sorted(ours["segments"].items()):
        if int(segment) in existing:
            left.append(f"shared-memory segment {segment}: {what}, {existing[int(segment)][2]} attached")
            subprocess.run(["ipcrm", "-m", segment], capture_output=True)
    unknown = [s for s in ours["unknown"] if s in existing]
    if unknown:
        print(f"note: segments whose makers ended before they could be told apart: {unknown}")
    for path, server in sorted(ours["locks"].items()):
        if os.path.exists(path):
            left.append(f"X server lock file {path} (server {server})")
            display = os.path.basename(path)[2:-len("-lock")]
            for stale in (path, f"/tmp/.X11-unix/X{display}"):
                try:
                    os.unlink(stale)
                except OSError:
                    pass

    for name in sorted(os.listdir(tmp)):
        left.append(f"in the suite's TMPDIR: {name}")
    shutil.rmtree(tmp, ignore_errors=True)

    with open(os.path.join(state_dir, "start.json")) as f:
        before = set(json.load(f)["user"])
    for entry in sorted(user_entries() - before):
        left.append(f"in the user's folders: ~/{entry}")

    shutil.rmtree(state_dir, ignore_errors=True)
    if left:
        print("The suite left behind:\n  " + "\n  ".join(left))
        return 1
    print("The suite left nothing behind.")
    return 0


def main(argv):
    command, state_dir, marker = argv[1], argv[2], argv[3]
    if command == "watch":
        watch(state_dir, marker)
        return 0
    tmp = argv[4]
    if command == "start":
        start(state_dir, marker, tmp)
        return 0
    return check(state_dir, marker, tmp)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

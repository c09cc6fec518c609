"""Orca's time per focus event: Veltrane beside the small GTK 3 window of the
Orca tests, in one run, under the X server and window manager it is started in.

For each program: a private session bus with accessibility on, Orca with its
debug log, the program, then Tab pressed ROUNDS times, each once Orca has
spoken the last. A focus event's time is Orca's, from taking the event off its
queue ("Dequeued object:state-changed:focused") to having moved its focus
there ("locusOfFocus"), read from its log; a Tab's is that of all the focus
events it brought (GTK sends a widget's twice); the figure is the median.

    orca-response.py RESULTS_FILE [ROUNDS]
"""

import os
import re
import statistics
import subprocess
import sys
import time
from datetime import datetime

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from atspi_bus import SessionBus, client_python  # noqa: E402
from harness import App, run, wait_for  # noqa: E402
from orca_session import Orca  # noqa: E402

STAMP = r"(\d\d):(\d\d):(\d\d\.\d+) - "
DEQUEUED = re.compile(STAMP + r"EVENT MANAGER: Dequeued object:state-changed:focused .* \(1,")
LOCUS = re.compile(STAMP + r"EVENT MANAGER: locusOfFocus:")


def seconds(match):
    h, m, s = match.groups()
    return int(h) * 3600 + int(m) * 60 + float(s)


def focus_times(log):
    """Per focus event that Orca took, the milliseconds until its focus was there."""
    times, started = [], None
    for line in log.splitlines():
        if (m := DEQUEUED.match(line)) is not None:
            started = seconds(m)
        elif started is not None and (m := LOCUS.match(line)) is not None:
            times.append((seconds(m) - started) * 1000)
            started = None
    return times


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def measure(name, start_program, rounds):
    bus = SessionBus(True, settings_in_memory=True)
    orca = Orca(bus.env)
    program = None
    try:
        program = start_program(bus.env)
        orca.start()
        wait_for(lambda: len(orca.spoken()) >= 2, timeout=20, what=f"Orca to read {name}")
        time.sleep(1)
        per_tab = []
        for _ in range(rounds):
            spoken = len(orca.spoken())
            start = len(read(orca.log))
            run("xdotool", "key", "Tab")
            wait_for(lambda: len(orca.spoken()) > spoken + 1, timeout=10, what=f"Orca to speak in {name}")
            time.sleep(0.3)
            # GTK sends a widget's focus twice: what a Tab costs is every focus event it brought.
            per_tab.append(sum(focus_times(read(orca.log)[start:])))
        return per_tab
    finally:
        orca.close()
        if program is not None:
            program()
        bus.close()


def veltrane(env):
    app = App(env=env)

    def end():
        app.close_via_window_manager()
        app.wait_exit()
        app.cleanup()

    return end


def gtk_window(env):
    window = subprocess.Popen([client_python(), os.path.join(HERE, "..", "tests", "e2e", "gtk_window.py")],
                              env={**os.environ, **env}, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("xdotool", "search", "--sync", "--name", "Harness Check")

    def end():
        window.terminate()
        window.wait(timeout=10)

    return end


def main():
    out = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    figures = {name: measure(name, start, rounds) for name, start in (("veltrane", veltrane),
                                                                      ("gtk", gtk_window))}
    medians = {name: statistics.median(times) for name, times in figures.items()}
    lines = [f"# Orca's milliseconds per Tab's focus events, {rounds} Tabs each, {datetime.now():%Y-%m-%d %H:%M}"]
    for name, times in figures.items():
        lines.append(f"{name}\tmedian {medians[name]:.2f}\tmin {min(times):.2f}\tmax {max(times):.2f}"
                     f"\tTabs {len(times)}")
    lines.append(f"ratio\t{medians['veltrane'] / medians['gtk']:.2f}")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()

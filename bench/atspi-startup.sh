#!/bin/sh
# Times the accessibility bridge's part of a start in each kind of session:
#   atspi-startup.sh [BUILD_DIR]
# no session bus; a session bus without an accessibility bus; accessibility
# switched off (and then the opening of the watch for the switch, which the
# program does on the event loop once started); and on. BENCH_RUNS (default 25) fresh processes each; the
# median and the slowest run, in ms, go to BUILD_DIR/results/atspi-startup.txt.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
runs=${BENCH_RUNS:-25}
probe="$build/bench/veltrane_atspi_startup"
out="$build/results/atspi-startup.txt"
mkdir -p "$build/results"

"$here/../tests/support/with-xvfb.sh" python3 - "$probe" "$runs" "$here/../tests/e2e" >"$out" <<'PY'
import os, statistics, subprocess, sys
probe, runs, e2e = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, e2e)
from atspi_bus import SessionBus

def measure(label, env):
    times, watch_times, joined = [], [], set()
    for _ in range(runs):
        out = subprocess.run([probe], env={**os.environ, **env}, capture_output=True, text=True, check=True)
        state, micros, watch_micros = out.stdout.split()
        joined.add(state)
        times.append(float(micros) / 1000)
        watch_times.append(float(watch_micros) / 1000)
    print(f"{label}\t{'/'.join(sorted(joined))}\tmedian {statistics.median(times):.3f} ms\tmax {max(times):.3f} ms"
          f"\tthen the watch: median {statistics.median(watch_times):.3f} ms")

print("session\tbridge\ttime of the bridge's start, and of the watch's opening on the event loop after it")
measure("no session bus", {"DBUS_SESSION_BUS_ADDRESS": ""})
for label, accessibility in (("session bus, no accessibility bus", None), ("accessibility off", False),
                             ("accessibility on", True)):
    bus = SessionBus(accessibility)
    try:
        measure(label, bus.env)
    finally:
        bus.close()
PY
cat "$out"

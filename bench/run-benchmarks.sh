#!/bin/sh
# Runs every benchmark against the binaries in BUILD_DIR, keeps the raw
# results in BUILD_DIR/results and prints the summary (also written to
# BUILD_DIR/results/summary.md):
#
#   run-benchmarks.sh [BUILD_DIR]
#
# BENCH_RUNS (default 25) start/close runs per program, BENCH_FONT_RUNS
# (default 25) per program and font set, BENCH_PROFILE=0 skips the callgrind
# profiles of a whole start-up and close.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(cd "${1:-$top/build-bench}" && pwd)
results="$build/results"
xvfb="$top/tests/support/with-xvfb.sh"
runs=${BENCH_RUNS:-25}
font_runs=${BENCH_FONT_RUNS:-25}
profile=${BENCH_PROFILE:-1}

app="$build/veltrane"
baseline="$build/bench/veltrane_baseline"
watcher="$build/bench/veltrane_window_watcher"

for f in "$app" "$baseline" "$watcher" "$build/bench/veltrane_panel_benchmarks" \
    "$build/bench/veltrane_repaint_cost" "$build/bench/veltrane_startup_phases" \
    "$build/bench/veltrane_teardown_cost"; do
    if [ ! -x "$f" ]; then
        echo "run-benchmarks: $f is missing; build with -DVELTRANE_BUILD_BENCHMARKS=ON first (make bench)" >&2
        exit 1
    fi
done

rm -rf "$results"
mkdir -p "$results/callgrind" "$results/images"

step() {
    echo "run-benchmarks: $*" >&2
}

# A failed run is left out of the figures and counted in the summary.
watch_windows() {
    "$xvfb" --wm "$watcher" "$@" || echo "run-benchmarks: some runs failed; see the summary" >&2
}

# --- The font sets -----------------------------------------------------------
# The framework ignores fontconfig: it reads the <dir> entries of fonts.conf
# itself (or JUCE_FONT_PATH instead) and opens every font file below them.
# The many-fonts runs get the same directories plus the unpacked Noto fonts.
juce_font_dirs() {
    sed -n 's:.*<dir\( prefix="\([a-z]*\)"\)\{0,1\}>\([^<]*\)</dir>.*:\2|\3:p' /etc/fonts/fonts.conf |
        while IFS='|' read -r prefix path; do
            case "$prefix:$path" in
            xdg:*) path="${XDG_DATA_HOME:-$HOME/.local/share}/$path" ;;
            :~/*) path="$HOME/${path#\~/}" ;;
            esac
            printf '%s;' "$path"
        done
}

count_font_files() {
    # The extensions the framework scans: ttf, pfb, pcf and otf.
    old_ifs=$IFS
    IFS=';'
    # shellcheck disable=SC2086
    set -- $1
    IFS=$old_ifs
    for d in "$@"; do
        [ -d "$d" ] && find "$d" -type f \( -name '*.ttf' -o -name '*.pfb' -o -name '*.pcf' -o -name '*.otf' \)
    done | wc -l
}

noto="$build/fonts/noto/usr/share/fonts"
if [ ! -d "$noto" ]; then
    echo "run-benchmarks: $noto is missing; run bench/install-bench-deps.sh $build" >&2
    exit 1
fi

default_font_path=$(juce_font_dirs)
many_font_path="$default_font_path$noto"
fc_conf="$build/fonts/many-fonts.conf"
mkdir -p "$build/fonts/cache"
cat >"$fc_conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- The system's configuration plus the benchmark's private Noto fonts. -->
<fontconfig>
  <cachedir>$build/fonts/cache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <dir>$noto</dir>
</fontconfig>
EOF

# --- The machine -------------------------------------------------------------
artwork="$top/resources/veltrane.png"
{
    echo "cpu: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
    echo "cores: $(nproc)"
    echo "hypervisor: $(lscpu | sed -n 's/^Hypervisor vendor: *//p' | head -n 1)"
    echo "memory: $(free -h | awk '/^Mem:/ {print $2}')"
    echo "os: $(. /etc/os-release && echo "$PRETTY_NAME")"
    echo "kernel: $(uname -r)"
    echo "compiler: $(c++ --version | head -n 1)"
    echo "framework: JUCE $(dpkg-query -W -f='${Version}' juce-modules-source 2>/dev/null)"
    echo "xvfb: $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null)"
    echo "openbox: $(dpkg-query -W -f='${Version}' openbox 2>/dev/null)"
    echo "build_type: $(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")"
    echo "commit: $(git -C "$top" rev-parse --short HEAD 2>/dev/null || echo unknown)"
    echo "uncommitted_build_inputs: $(GIT_OPTIONAL_LOCKS=0 git -C "$top" status --porcelain -- src resources cmake CMakeLists.txt \
        2>/dev/null | wc -l)"
    echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
    echo "load_at_start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
    echo "artwork_file_bytes: $(stat -c %s "$artwork")"
    echo "artwork_file_mtime: $(stat -c %y "$artwork")"
    echo "artwork_file_sha256: $(sha256sum "$artwork" | cut -d ' ' -f 1)"
    echo "fonts_default_files: $(count_font_files "$default_font_path")"
    echo "fonts_many_files: $(count_font_files "$many_font_path")"
    echo "fonts_noto_version: $(cat "$build/fonts/noto/.unpacked")"
    echo "fc_match_sans_serif_default: $(fc-match sans-serif)"
    echo "fc_match_sans_serif_many: $(FONTCONFIG_FILE="$fc_conf" fc-match sans-serif)"
} >"$results/machine.txt"

"$xvfb" "$build/bench/veltrane_repaint_cost" --describe >"$results/artwork.txt"

# --- Start-up, close and peak memory, from outside ----------------------------
step "start-up and close: veltrane and baseline, $runs runs each, alternating"
watch_windows --runs "$runs" --warmup 2 --out "$results/startup.tsv" \
    -- veltrane "$app" \
    -- baseline "$baseline"

step "start-up and close without a window manager: veltrane and baseline, $runs runs each, alternating"
"$xvfb" "$watcher" --runs "$runs" --warmup 2 --out "$results/startup-nowm.tsv" \
    -- veltrane "$app" \
    -- baseline "$baseline" || echo "run-benchmarks: some runs failed; see the summary" >&2

step "start-up with $(count_font_files "$many_font_path") font files against $(count_font_files "$default_font_path"), $font_runs runs each"
watch_windows --runs "$font_runs" --warmup 2 --out "$results/fonts.tsv" \
    -- veltrane-default-fonts "$app" \
    -- veltrane-many-fonts JUCE_FONT_PATH="$many_font_path" FONTCONFIG_FILE="$fc_conf" "$app" \
    -- baseline-default-fonts "$baseline" \
    -- baseline-many-fonts JUCE_FONT_PATH="$many_font_path" FONTCONFIG_FILE="$fc_conf" "$baseline"

# --- Start-up phases inside one process ---------------------------------------
step "start-up phases, in fresh processes"
phases="$build/bench/veltrane_startup_phases"
"$xvfb" sh -c '
    for i in 1 2 3 4 5 6 7; do
        "$1" | sed "s/^/default $i /"
        JUCE_FONT_PATH="$2" "$1" | sed "s/^/many-fonts $i /"
        "$1" --system-fonts | sed "s/^/system-fonts $i /"
        "$1" --scan-fonts-first | sed "s/^/system-fonts-scan-first $i /"
        JUCE_FONT_PATH="$2" "$1" --scan-fonts-first | sed "s/^/many-system-fonts-scan-first $i /"
    done' phases "$phases" "$many_font_path" >"$results/phases.txt"

# --- Font files opened, counted with strace -----------------------------------
# The whole run, from start through the first frame to the exit; the
# framework's scan would open every font file it lists.
step "font files opened by one start and close, with the machine's fonts and with many"
"$xvfb" --wm sh -c '
    for fonts in default many; do
        if [ "$fonts" = many ]; then export JUCE_FONT_PATH="$2" FONTCONFIG_FILE="$3"; fi
        strace -f -qq -e trace=open,openat -o "$4/strace-$fonts.log" "$1" &
        pid=$!
        xdotool search --sync --onlyvisible --name "^Veltrane\$" >/dev/null
        sleep 1
        # SIGTERM takes the same way out as the close button; strace passes it on.
        kill -TERM "$(cat "/proc/$pid/task/$pid/children")"
        wait "$pid"
        echo "$fonts: $(grep -Ec "\.(ttf|otf|pfb|pcf)\"" "$4/strace-$fonts.log")"
    done' fonts "$app" "$many_font_path" "$fc_conf" "$results" >"$results/fonts-opened.txt"

step "deleting the shown window, with and without hiding it first"
"$xvfb" --wm "$build/bench/veltrane_teardown_cost" 11 >"$results/teardown.txt"

# --- Micro-benchmarks ----------------------------------------------------------
step "micro-benchmarks"
"$xvfb" "$build/bench/veltrane_panel_benchmarks" --benchmark_repetitions=7 --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/micro.json" \
    --benchmark_out_format=json >"$results/micro.txt"

# --- Instructions per repaint ----------------------------------------------------
step "instructions of single repaints under callgrind"
"$xvfb" "$build/bench/veltrane_repaint_cost" --save "$results/images" >/dev/null
"$xvfb" valgrind --tool=callgrind --instr-atstart=no \
    --callgrind-out-file="$results/callgrind/repaint.out" \
    "$build/bench/veltrane_repaint_cost" >"$results/callgrind/repaint-cases.txt" 2>"$results/callgrind/repaint.log"

# --- Where a whole start-up and close spend their instructions -------------------
if [ "$profile" != "0" ]; then
    step "callgrind profiles of a whole start-up and close"
    watch_windows --runs 1 --warmup 0 --quiet-ms 1000 --timeout-ms 120000 \
        --out "$results/callgrind/profiled-runs.tsv" \
        -- veltrane valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/startup-veltrane.out" "$app" \
        -- baseline valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/startup-baseline.out" \
        "$baseline" 2>"$results/callgrind/startup.log"
fi

# --- Orca's time per Tab, beside a GTK 3 window's --------------------------------
if command -v orca >/dev/null 2>&1; then
    step "Orca's time per Tab: veltrane and a GTK 3 window"
    (cd "$top/tests/e2e" && VELTRANE_BINARY="$app" "$xvfb" --wm python3 "$here/orca-response.py" \
        "$results/orca-response.txt" 20 >/dev/null) || echo "run-benchmarks: the Orca runs failed" >&2
fi

python3 "$here/summarise.py" "$results" >"$results/summary.md"
cat "$results/summary.md"

#!/bin/sh
# Runs a command under an X server of its own: with-xvfb.sh [--wm] command...
# --wm also starts a window manager and waits until it manages the screen.
set -u

wm=0
if [ "${1:-}" = "--wm" ]; then
    wm=1
    shift
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-x.XXXXXX")
xvfb_pid=""
wm_pid=""

# Asks a process to end, repeating the request, and forces it after about 2 s.
stop() {
    [ -n "$1" ] || return 0
    i=0
    while kill -0 "$1" 2>/dev/null; do
        if [ $i -lt 20 ]; then
            kill "$1" 2>/dev/null
        else
            kill -9 "$1" 2>/dev/null
        fi
        i=$((i + 1))
        sleep 0.1
    done
}

cleanup() {
    stop "$wm_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!

i=0
while [ ! -s "$tmp/display" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "with-xvfb: Xvfb did not start" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY

if [ $wm -eq 1 ]; then
    openbox --sm-disable >"$tmp/wm.log" 2>&1 &
    wm_pid=$!
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        i=$((i + 1))
        if [ $i -gt 200 ]; then
            echo "with-xvfb: the window manager did not start" >&2
            cat "$tmp/wm.log" >&2
            exit 1
        fi
        sleep 0.05
    done
fi

"$@"
status=$?
exit $status

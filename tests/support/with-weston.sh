#!/bin/sh
# Runs a command in a Wayland session of its own: weston, with XWayland, where
# Veltrane runs as an X client as in any Wayland session.
#   with-weston.sh [--screen=WIDTHxHEIGHT] [--scale=N] command...
# The output is 1280x1024 unless --screen says otherwise. --scale=N announces
# the desktop scaling factor N to XWayland's clients through XSETTINGS, as
# with-xvfb.sh does, under the same names (WITH_XVFB_XSETTINGS,
# WITH_XVFB_XSETTINGS_PID).
# weston draws into a window of an X server of its own (its X11 backend on an
# Xvfb) rather than on its headless backend: that server's pointer is weston's
# seat's, so xdotool on it moves and clicks through weston to XWayland's
# windows, as a person's mouse does. (XTEST sent to XWayland itself crashes
# Xwayland 22.1 under weston's headless backend.) The command finds DISPLAY set
# to XWayland's display, the outer server's in WITH_WESTON_INPUT_DISPLAY,
# weston's pid in WITH_WESTON_PID and the path of its Wayland socket in
# WITH_WESTON_WAYLAND_DISPLAY. Nothing outlives it: weston, its clients and
# XWayland, xsettingsd and the outer server end, and the session's folders go.
set -u

here=$(dirname "$0")
. "$here/session.sh"
session_options "$@"
shift "$session_shift"
begin_session weston

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
wait_until "Xvfb did not start" "$xvfb_pid" 600 "$tmp/xvfb.log" test -s "$tmp/display"
WITH_WESTON_INPUT_DISPLAY=":$(head -n 1 "$tmp/display")"

# No configuration but the defaults: the desktop shell, XWayland started when
# its first client connects, no screen blanking.
width=${screen%x*} height=${screen#*x}
DISPLAY=$WITH_WESTON_INPUT_DISPLAY HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/home" \
    weston --backend=x11-backend.so --use-pixman --width="$width" --height="$height" --xwayland \
    --socket=wayland-veltrane --idle-time=0 --log="$tmp/weston.log" >"$tmp/weston.out" 2>&1 &
compositor_pid=$!

listening() {
    grep -q "xserver listening on display" "$tmp/weston.log" 2>/dev/null
}
wait_until "weston did not start" "$compositor_pid" 600 "$tmp/weston.out" listening
DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$tmp/weston.log" | head -n 1)
export DISPLAY
# The first client starts XWayland; this one waits until it answers.
wait_until "XWayland did not start" "$compositor_pid" 600 "$tmp/weston.log" xdpyinfo -display "$DISPLAY" >/dev/null 2>&1

# weston's X11 backend offsets its pointer by the first place it sees the
# outer one at, for as long as it runs: that place is the corner, so that the
# outer server's pointer and weston's agree.
DISPLAY=$WITH_WESTON_INPUT_DISPLAY xdotool mousemove 0 0

WITH_WESTON_PID=$compositor_pid
WITH_WESTON_WAYLAND_DISPLAY="$tmp/run/wayland-veltrane"
export WITH_WESTON_INPUT_DISPLAY WITH_WESTON_PID WITH_WESTON_WAYLAND_DISPLAY

if [ -n "$scale" ]; then
    start_xsettings "$scale" "$tmp"
fi

"$@"

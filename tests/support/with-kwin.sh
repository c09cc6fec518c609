#!/bin/sh
# Runs a command in a Wayland session of its own: KWin (KDE's compositor) on its
# virtual backend, with XWayland, where Veltrane runs as an X client as in any
# Wayland session.
#   with-kwin.sh [--screen=WIDTHxHEIGHT] [--scale=N] command...
# The output is 1280x1024 unless --screen says otherwise. --scale=N announces
# the desktop scaling factor N to XWayland's clients through XSETTINGS, as
# with-xvfb.sh does, under the same names (WITH_XVFB_XSETTINGS,
# WITH_XVFB_XSETTINGS_PID).
# Debian's kwin_wayland carries a file capability (cap_sys_resource), which a
# container may refuse to execute; a copy of it, which has none, runs the
# same. KWin gets a session bus of its own. The virtual backend has no input
# devices: clicks go to XWayland through XTEST. The command finds DISPLAY set
# to XWayland's display, KWin's pid in WITH_KWIN_PID and the path of its
# Wayland socket in WITH_KWIN_WAYLAND_DISPLAY. Nothing outlives it: KWin,
# XWayland, xsettingsd and the bus end, and the session's folders go.
set -u

here=$(dirname "$0")
. "$here/session.sh"
session_options "$@"
shift "$session_shift"
begin_session kwin

cp /usr/bin/kwin_wayland "$tmp/kwin_wayland"

start_session_bus

width=${screen%x*} height=${screen#*x}
env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/bus" \
    "$tmp/kwin_wayland" --virtual --xwayland --no-lockscreen --width "$width" --height "$height" \
    --socket wayland-veltrane >"$tmp/kwin.log" 2>&1 &
compositor_pid=$!

# XWayland's display, from the server KWin starts.
xwayland_display() {
    for child in $(pgrep -P "$compositor_pid" -x Xwayland); do
        tr '\0' '\n' <"/proc/$child/cmdline" | grep -m 1 '^:[0-9]*$'
    done
}
xwayland_started() {
    test -n "$(xwayland_display)"
}
wait_until "KWin started no XWayland" "$compositor_pid" 600 "$tmp/kwin.log" xwayland_started
DISPLAY=$(xwayland_display)
export DISPLAY
# KWin manages the screen once it names itself on the root window.
wait_for_managed_xwayland "$tmp/kwin.log"

WITH_KWIN_PID=$compositor_pid
WITH_KWIN_WAYLAND_DISPLAY="$tmp/run/wayland-veltrane"
export WITH_KWIN_PID WITH_KWIN_WAYLAND_DISPLAY

if [ -n "$scale" ]; then
    start_xsettings "$scale" "$tmp"
fi

"$@"

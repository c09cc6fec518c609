#!/bin/sh
# Runs a command in a Wayland session of its own: mutter (GNOME's compositor)
# as a headless Wayland display server on a virtual monitor, with XWayland,
# where Veltrane runs as an X client as in any Wayland session.
#   with-mutter.sh [--screen=WIDTHxHEIGHT] [--scale=N] command...
# The monitor is 1280x1024 unless --screen says otherwise. --scale=N announces
# the desktop scaling factor N to XWayland's clients through XSETTINGS, as
# with-xvfb.sh does, under the same names (WITH_XVFB_XSETTINGS,
# WITH_XVFB_XSETTINGS_PID). mutter gets a session bus of its own. The headless
# backend has no input devices: clicks go to XWayland through XTEST. The
# command finds DISPLAY and XAUTHORITY set to XWayland's display and the key
# mutter gave it, mutter's pid in WITH_MUTTER_PID and the path of its Wayland
# socket in WITH_MUTTER_WAYLAND_DISPLAY. Nothing outlives it: mutter,
# XWayland, xsettingsd and the bus end, and the session's folders go.
set -u

screen="1280x1024"
scale=""
while [ $# -gt 0 ]; do
    case "$1" in
        --screen=*) screen="${1#--screen=}" ;;
        --scale=*) scale="${1#--scale=}" ;;
        *) break ;;
    esac
    shift
done

here=$(dirname "$0")
session=with-mutter
. "$here/session.sh"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-mutter.XXXXXX")
mkdir -m 700 "$tmp/run" "$tmp/home"
dbus_pid=""
mutter_pid=""
mutter_children=""
xsettings_pid=""

cleanup() {
    stop "$xsettings_pid"
    [ -n "$mutter_pid" ] && mutter_children=$(pgrep -P "$mutter_pid")
    stop "$mutter_pid"
    for child in $mutter_children; do stop "$child"; done
    stop "$dbus_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

dbus-daemon --session --nofork --nopidfile --address="unix:path=$tmp/run/bus" >"$tmp/dbus.log" 2>&1 &
dbus_pid=$!
wait_until "the session bus did not start" "$dbus_pid" 200 "$tmp/dbus.log" test -S "$tmp/run/bus"

env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/bus" \
    mutter --wayland --headless --virtual-monitor "$screen" --wayland-display=wayland-veltrane \
    >"$tmp/mutter.log" 2>&1 &
mutter_pid=$!

# XWayland's arguments, one a line: its display and, after -auth, its key.
xwayland_arguments() {
    for child in $(pgrep -P "$mutter_pid" -x Xwayland); do
        tr '\0' '\n' <"/proc/$child/cmdline"
    done
}
xwayland_started() {
    xwayland_arguments | grep -q '^-auth$'
}
wait_until "mutter started no XWayland" "$mutter_pid" 600 "$tmp/mutter.log" xwayland_started
DISPLAY=$(xwayland_arguments | grep -m 1 '^:[0-9]*$')
XAUTHORITY=$(xwayland_arguments | grep -m 1 -A 1 '^-auth$' | tail -n 1)
export DISPLAY XAUTHORITY
wait_until "XWayland did not start" "$mutter_pid" 600 "$tmp/mutter.log" xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
wait_until "mutter did not manage XWayland's screen" "$mutter_pid" 600 "$tmp/mutter.log" \
    sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

WITH_MUTTER_PID=$mutter_pid
WITH_MUTTER_WAYLAND_DISPLAY="$tmp/run/wayland-veltrane"
export WITH_MUTTER_PID WITH_MUTTER_WAYLAND_DISPLAY

if [ -n "$scale" ]; then
    start_xsettings "$scale" "$tmp"
fi

"$@"

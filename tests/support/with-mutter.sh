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

here=$(dirname "$0")
. "$here/session.sh"
session_options "$@"
shift "$session_shift"
begin_session mutter

start_session_bus

env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/bus" \
    mutter --wayland --headless --virtual-monitor "$screen" --wayland-display=wayland-veltrane \
    >"$tmp/mutter.log" 2>&1 &
compositor_pid=$!

# XWayland's arguments, one a line: its display and, after -auth, its key.
xwayland_arguments() {
    for child in $(pgrep -P "$compositor_pid" -x Xwayland); do
        tr '\0' '\n' <"/proc/$child/cmdline"
    done
}
xwayland_started() {
    xwayland_arguments | grep -q '^-auth$'
}
wait_until "mutter started no XWayland" "$compositor_pid" 600 "$tmp/mutter.log" xwayland_started
DISPLAY=$(xwayland_arguments | grep -m 1 '^:[0-9]*$')
XAUTHORITY=$(xwayland_arguments | grep -m 1 -A 1 '^-auth$' | tail -n 1)
export DISPLAY XAUTHORITY
# mutter manages the screen once it names itself on the root window.
wait_for_managed_xwayland "$tmp/mutter.log"

WITH_MUTTER_PID=$compositor_pid
WITH_MUTTER_WAYLAND_DISPLAY="$tmp/run/wayland-veltrane"
export WITH_MUTTER_PID WITH_MUTTER_WAYLAND_DISPLAY

if [ -n "$scale" ]; then
    start_xsettings "$scale" "$tmp"
fi

"$@"

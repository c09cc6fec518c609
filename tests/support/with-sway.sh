#!/bin/sh
# Runs a command in a Wayland session of its own: sway on its headless backend,
# with XWayland, where Veltrane runs as an X client as in any Wayland session.
#   with-sway.sh [--screen=WIDTHxHEIGHT] [--output-scale=N] [--scale=N] command...
# The output is 1280x1024 unless --screen says otherwise; --output-scale=N has
# sway scale it by N, XWayland's windows too, as a HiDPI session does (X
# clients then see the output's size over N). --scale=N announces
# the desktop scaling factor N to XWayland's clients through XSETTINGS, with
# xsettingsd, as with-xvfb.sh does, under the same names: the settings file in
# WITH_XVFB_XSETTINGS and xsettingsd's pid in WITH_XVFB_XSETTINGS_PID.
# sway refuses to run as root, so it runs as nobody, and grants root's X
# clients the XWayland server. It has no input devices there, so a virtual
# pointer (wl_pointer.py) gives its seat one, which `swaymsg seat seat0 cursor`
# commands move and click. The command finds DISPLAY set to XWayland's display,
# the command that talks to sway in WITH_SWAY_MSG, sway's pid in WITH_SWAY_PID,
# and the path of its Wayland socket, for Wayland clients, in
# WITH_SWAY_WAYLAND_DISPLAY. Nothing outlives it: sway, XWayland, the pointer
# and xsettingsd end, and the session's folders go.
set -u

screen="1280x1024"
output_scale=1
scale=""
while [ $# -gt 0 ]; do
    case "$1" in
        --screen=*) screen="${1#--screen=}" ;;
        --output-scale=*) output_scale="${1#--output-scale=}" ;;
        --scale=*) scale="${1#--scale=}" ;;
        *) break ;;
    esac
    shift
done

here=$(dirname "$0")
session=with-sway
. "$here/session.sh"
user=nobody
tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-sway.XXXXXX")
chmod 755 "$tmp"
mkdir -m 700 "$tmp/run" "$tmp/home"
chown "$user" "$tmp/run" "$tmp/home"
sway_pid=""
pointer_pid=""
xsettings_pid=""

cleanup() {
    stop "$xsettings_pid"
    stop "$pointer_pid"
    stop "$sway_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# One output the size of the X tests' screen; XWayland from the start; once it
# runs, root's clients may connect and the display's name is written down.
cat >"$tmp/config" <<CONFIG
output HEADLESS-1 resolution $screen position 0 0 scale $output_scale
xwayland force
exec sh -c 'until xhost +si:localuser:root >/dev/null 2>&1; do sleep 0.05; done; echo "\$DISPLAY" >"$tmp/run/display.new"; mv "$tmp/run/display.new" "$tmp/run/display"'
CONFIG
chmod 644 "$tmp/config"

# setpriv and env replace themselves, so the pid is sway's.
setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups env -i HOME="$tmp/home" \
    XDG_RUNTIME_DIR="$tmp/run" PATH=/usr/bin:/bin WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$tmp/config" >"$tmp/sway.log" 2>&1 &
sway_pid=$!

wait_until "sway did not start" "$sway_pid" 400 "$tmp/sway.log" test -s "$tmp/run/display"

DISPLAY=$(cat "$tmp/run/display")
WAYLAND_DISPLAY=$(cd "$tmp/run" && ls wayland-* | grep -v lock | head -n 1)
sock=$(ls "$tmp"/run/sway-ipc.*.sock)
WITH_SWAY_MSG="setpriv --reuid=$user --regid=$(id -g "$user") --clear-groups env SWAYSOCK=$sock swaymsg"
WITH_SWAY_PID=$sway_pid
WITH_SWAY_WAYLAND_DISPLAY="$tmp/run/$WAYLAND_DISPLAY"
export DISPLAY WITH_SWAY_MSG WITH_SWAY_PID WITH_SWAY_WAYLAND_DISPLAY

XDG_RUNTIME_DIR="$tmp/run" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" python3 "$here/wl_pointer.py" \
    >"$tmp/pointer.log" 2>&1 &
pointer_pid=$!
wait_until "no pointer device" "$pointer_pid" 200 "$tmp/pointer.log" grep -q ready "$tmp/pointer.log"

if [ -n "$scale" ]; then
    start_xsettings "$scale" "$tmp"
fi

"$@"

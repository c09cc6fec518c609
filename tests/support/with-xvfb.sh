#!/bin/sh
# Runs a command under an X server of its own:
#   with-xvfb.sh [--wm | --wm=NAME] [--screen=WIDTHxHEIGHT] [--scale=N] command...
# --wm also starts a window manager (openbox, or NAME: openbox, icewm, fluxbox,
# metacity, mutter on a session bus of its own, or i3, which tiles) and waits
# until it manages the screen. The screen is 1280x1024 unless --screen says
# otherwise. --scale=N announces the desktop scaling factor N through
# XSETTINGS, as GNOME on X11 does, with xsettingsd. The command finds the window
# manager's name in WITH_XVFB_WM, and with --scale the settings file in
# WITH_XVFB_XSETTINGS and xsettingsd's pid in WITH_XVFB_XSETTINGS_PID (it reads
# the file again on SIGHUP).
set -u

wm=""
screen="1280x1024"
scale=""
while [ $# -gt 0 ]; do
    case "$1" in
        --wm) wm=openbox ;;
        --wm=*) wm="${1#--wm=}" ;;
        --screen=*) screen="${1#--screen=}" ;;
        --scale=*) scale="${1#--scale=}" ;;
        *) break ;;
    esac
    shift
done

case "$wm" in
    "" | openbox | icewm | fluxbox | metacity | mutter | i3) ;;
    *)
        echo "with-xvfb: unknown window manager \"$wm\"" >&2
        exit 2
        ;;
esac

mkdir -p "${TMPDIR:-/tmp}"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-x.XXXXXX")
xvfb_pid=""
wm_pid=""
dbus_pid=""
xsettings_pid=""

# stop and wait_until.
session=with-xvfb
. "$(dirname "$0")/session.sh"

cleanup() {
    stop "$xsettings_pid"
    stop "$wm_pid"
    stop "$dbus_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!

# At most 30 s for each, on a machine busy with other work.
wait_until "Xvfb did not start" "$xvfb_pid" 600 "$tmp/xvfb.log" test -s "$tmp/display"
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY

# True once a window manager announces itself on the root window.
wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# The user's folders, for the window manager, the command and what they
# start: their own, which go with the server, so that no run writes into the
# user's (openbox keeps a log in the cache folder).
for folder in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
    mkdir -m 700 "$tmp/user-$folder"
    export "$folder=$tmp/user-$folder"
done

if [ -n "$wm" ]; then
    # Each in its plainest form: no session manager, no panels or start-up
    # programs, a private home for whatever they write.
    mkdir -p "$tmp/home"
    case "$wm" in
        openbox) openbox --sm-disable >"$tmp/wm.log" 2>&1 & ;;
        icewm) HOME="$tmp/home" icewm --no-taskbar >"$tmp/wm.log" 2>&1 & ;;
        fluxbox) HOME="$tmp/home" fluxbox -no-slit -no-toolbar >"$tmp/wm.log" 2>&1 & ;;
        metacity) HOME="$tmp/home" metacity --replace --sm-disable >"$tmp/wm.log" 2>&1 & ;;
        # GNOME's compositor as an X window manager, on a session bus of its own.
        mutter)
            mkdir -m 700 "$tmp/run"
            dbus-daemon --session --nofork --nopidfile --address="unix:path=$tmp/run/bus" >"$tmp/dbus.log" 2>&1 &
            dbus_pid=$!
            wait_until "the session bus did not start" "$dbus_pid" 200 "$tmp/dbus.log" test -S "$tmp/run/bus"
            HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/run/bus" \
                mutter --x11 --replace --sm-disable >"$tmp/wm.log" 2>&1 &
            ;;
        i3)
            # Its defaults without the bar: a new window takes the whole screen, tiled.
            printf 'font pango:DejaVu Sans 8\n' >"$tmp/i3.config"
            # Its socket goes in a runtime folder of ours rather than a new one in /tmp.
            mkdir -m 700 "$tmp/run"
            HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" i3 -c "$tmp/i3.config" >"$tmp/wm.log" 2>&1 &
            ;;
    esac
    wm_pid=$!
    wait_until "the window manager did not start" "$wm_pid" 600 "$tmp/wm.log" wm_running
fi
WITH_XVFB_WM="$wm"
export WITH_XVFB_WM

# True once an XSETTINGS manager owns the screen's selection.
xsettings_owned() {
    python3 - <<'EOF'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
sys.exit(0 if display and x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_XSETTINGS_S0", 0)) else 1)
EOF
}

if [ -n "$scale" ]; then
    WITH_XVFB_XSETTINGS="$tmp/xsettingsd.conf"
    printf 'Gdk/WindowScalingFactor %s\n' "$scale" >"$WITH_XVFB_XSETTINGS"
    xsettingsd -c "$WITH_XVFB_XSETTINGS" >"$tmp/xsettingsd.log" 2>&1 &
    xsettings_pid=$!
    wait_until "xsettingsd did not start" "$xsettings_pid" 600 "$tmp/xsettingsd.log" xsettings_owned
    WITH_XVFB_XSETTINGS_PID=$xsettings_pid
    export WITH_XVFB_XSETTINGS WITH_XVFB_XSETTINGS_PID
fi

"$@"
status=$?
exit $status

# Shell helpers of the session wrappers (with-xvfb.sh, and the Wayland ones
# with-sway.sh, with-weston.sh, with-kwin.sh, with-mutter.sh), which source this
# file after setting `session` to their own name for their messages, or call
# begin_session.

# Asks a process to end, repeating the request, and forces it after about 2 s.
stop() {
    [ -n "$1" ] || return 0
    i=0
    while kill -0 "$1" 2>/dev/null; do
        if [ $i -lt 20 ]; then kill "$1" 2>/dev/null; else kill -9 "$1" 2>/dev/null; fi
        i=$((i + 1))
        sleep 0.1
    done
}

# Waits until "$@" succeeds, about 50 ms apart, for at most $3 tries; gives up
# at once when process $2 has ended, saying $1 and showing its log $4.
wait_until() {
    what=$1 pid=$2 tries=$3 log=$4
    shift 4
    i=0
    until "$@"; do
        i=$((i + 1))
        if [ $i -gt "$tries" ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$session: $what" >&2
            cat "$log" >&2
            exit 1
        fi
        sleep 0.05
    done
}

# Announces the desktop scaling factor $1 to the X server's clients through
# XSETTINGS, as GNOME does, with xsettingsd, whose files go in folder $2: the
# settings file in WITH_XVFB_XSETTINGS and xsettingsd's pid in
# WITH_XVFB_XSETTINGS_PID (it reads the file again on SIGHUP), and in
# xsettings_pid for the wrapper to stop.
start_xsettings() {
    WITH_XVFB_XSETTINGS="$2/xsettingsd.conf"
    printf 'Gdk/WindowScalingFactor %s\n' "$1" >"$WITH_XVFB_XSETTINGS"
    xsettingsd -c "$WITH_XVFB_XSETTINGS" >"$2/xsettingsd.log" 2>&1 &
    xsettings_pid=$!
    wait_until "xsettingsd did not start" "$xsettings_pid" 600 "$2/xsettingsd.log" \
        grep -q "Took ownership of selection" "$2/xsettingsd.log"
    WITH_XVFB_XSETTINGS_PID=$xsettings_pid
    export WITH_XVFB_XSETTINGS WITH_XVFB_XSETTINGS_PID
}

# The options of with-weston.sh, with-kwin.sh and with-mutter.sh: --screen
# (default 1280x1024) and --scale, into screen and scale; session_shift says
# how many arguments they were.
session_options() {
    screen="1280x1024" scale="" session_shift=0
    while [ $# -gt 0 ]; do
        case "$1" in
            --screen=*) screen="${1#--screen=}" ;;
            --scale=*) scale="${1#--scale=}" ;;
            *) break ;;
        esac
        shift
        session_shift=$((session_shift + 1))
    done
}

# The session's folders (tmp, with run/ and home/), and their end at exit: the
# processes in xsettings_pid, compositor_pid (its children too: XWayland and
# its own clients), dbus_pid and xvfb_pid stop, in that order, and the folders go.
begin_session() {
    session=with-$1
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-$1.XXXXXX")
    mkdir -m 700 "$tmp/run" "$tmp/home"
    xsettings_pid="" compositor_pid="" compositor_children="" dbus_pid="" xvfb_pid=""
    trap end_session EXIT
    trap 'exit 130' INT TERM
}

end_session() {
    stop "$xsettings_pid"
    [ -n "$compositor_pid" ] && compositor_children=$(pgrep -P "$compositor_pid")
    stop "$compositor_pid"
    for child in $compositor_children; do stop "$child"; done
    stop "$dbus_pid"
    stop "$xvfb_pid"
    rm -rf "$tmp"
}

# A session bus of the session's own, for compositors that want one.
start_session_bus() {
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$tmp/run/bus" >"$tmp/dbus.log" 2>&1 &
    dbus_pid=$!
    wait_until "the session bus did not start" "$dbus_pid" 200 "$tmp/dbus.log" test -S "$tmp/run/bus"
}

# Waits until XWayland on DISPLAY answers and a window manager names itself on
# its root window, giving up when the compositor ends; its log is $1.
wait_for_managed_xwayland() {
    wait_until "XWayland did not start" "$compositor_pid" 600 "$1" xdpyinfo -display "$DISPLAY" >/dev/null 2>&1
    wait_until "the compositor did not manage XWayland's screen" "$compositor_pid" 600 "$1" \
        sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

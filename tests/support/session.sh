# Shell helpers of the Wayland session wrappers (with-sway.sh, with-weston.sh,
# with-kwin.sh, with-mutter.sh), which source this file after setting `session`
# to their own name for their messages.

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

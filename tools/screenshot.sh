#!/bin/sh
# Takes a screenshot of the real program's window, frame included:
#   tools/screenshot.sh [BINARY [OUTPUT]]
# BINARY defaults to build/veltrane, OUTPUT to docs/screenshot.png. The program
# runs under its own X server with a window manager (tests/support/with-xvfb.sh --wm).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
binary=${1:-$root/build/veltrane}
output=${2:-$root/docs/screenshot.png}

case $binary in /*) ;; *) binary=$(pwd)/$binary ;; esac
case $output in /*) ;; *) output=$(pwd)/$output ;; esac

if [ ! -x "$binary" ]; then
    echo "screenshot: no program at $binary (build it first)" >&2
    exit 1
fi

if [ "${VELTRANE_SCREENSHOT_INNER:-}" != 1 ]; then
    VELTRANE_SCREENSHOT_INNER=1 exec "$root/tests/support/with-xvfb.sh" --wm "$0" "$binary" "$output"
fi

# From here on we run under the X server that with-xvfb.sh started.
"$binary" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT

window=""
i=0
while [ -z "$window" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "screenshot: no window titled Veltrane appeared" >&2
        exit 1
    fi
    window=$(xdotool search --onlyvisible --name '^Veltrane$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || sleep 0.05
done

# Let the window manager place it and the program paint it.
sleep 1

mkdir -p "$(dirname "$output")"
import -window "$window" -frame "$output"
echo "screenshot: wrote $output ($(identify -format '%wx%h' "$output"))"

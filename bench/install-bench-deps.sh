#!/bin/sh
# Installs what the benchmarks need on top of tools/install-deps.sh, and only
# what is missing: install-bench-deps.sh [BUILD_DIR]
# Runs as root, or through sudo when it is available.
#
# The "many fonts" runs need Debian's fonts-noto-core. Installed system-wide
# it would change what fontconfig's "sans-serif" resolves to, and so how other
# programs and tests on this machine render, so it is never installed: its
# package is downloaded and unpacked into BUILD_DIR/fonts/noto instead, and
# only the benchmark's many-fonts runs are pointed at it.
set -eu

build_dir=${1:-build-bench}

PACKAGES="
libxdamage-dev
libxfixes-dev
libxtst-dev
libbenchmark-dev
valgrind
strace
xdotool
xvfb
openbox
x11-utils
fontconfig
python3
"

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    SUDO="none"
fi

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

updated=0
if [ -n "$missing" ]; then
    echo "install-bench-deps: installing:$missing"
    if [ "$SUDO" = "none" ]; then
        echo "install-bench-deps: need root or sudo to install:$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    updated=1
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

fonts_dir="$build_dir/fonts/noto"
if [ ! -f "$fonts_dir/.unpacked" ]; then
    echo "install-bench-deps: unpacking fonts-noto-core into $fonts_dir (for the benchmark only, not installed)"
    download=$(mktemp -d "${TMPDIR:-/tmp}/veltrane-fonts.XXXXXX")
    trap 'rm -rf "$download"' EXIT
    if ! (cd "$download" && apt-get download -q fonts-noto-core >/dev/null 2>&1); then
        if [ "$updated" -eq 0 ] && [ "$SUDO" != "none" ]; then
            $SUDO apt-get update -q
        fi
        (cd "$download" && apt-get download -q fonts-noto-core)
    fi
    rm -rf "$fonts_dir"
    mkdir -p "$fonts_dir"
    dpkg-deb -x "$download"/fonts-noto-core_*.deb "$fonts_dir"
    dpkg-deb -f "$download"/fonts-noto-core_*.deb Version >"$fonts_dir/.unpacked"
fi

if dpkg-query -W -f='${Status}' fonts-noto-core 2>/dev/null | grep -q "install ok installed"; then
    echo "install-bench-deps: note: fonts-noto-core is installed system-wide here, so the default-fonts runs" \
         "see it too" >&2
fi

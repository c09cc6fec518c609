#!/bin/sh
# Installs the Debian packages this project needs, and only those missing.
# Runs as root, or through sudo when it is available.
set -eu

# icewm, fluxbox and metacity: the window checks under other window managers;
# xsettingsd: a scaled desktop, announced through XSETTINGS as GNOME does.
PACKAGES="
build-essential
cmake
ninja-build
pkg-config
git
juce-modules-source
libx11-dev
libxext-dev
libxrandr-dev
libxinerama-dev
libxcursor-dev
libfreetype-dev
libfontconfig1-dev
libgtest-dev
libgmock-dev
libbenchmark-dev
xvfb
openbox
xdotool
wmctrl
icewm
fluxbox
metacity
xsettingsd
x11-utils
x11-apps
imagemagick
fonts-dejavu-core
fonts-liberation
fonts-dejavu-extra
python3
valgrind
desktop-file-utils
appstream
dpkg-dev
"

missing=""
for pkg in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "install-deps: installing:$missing"

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "install-deps: need root or sudo to install:$missing" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing

#!/bin/sh
# Installs the Debian packages a make target needs, and only those missing:
#   install-deps.sh [run|test|package|screenshot|format|windows]   (default: run)
# Each list adds to `run`; `test` includes `package` and `windows`, whose
# package and cross-built program the tests build.
# Runs as root, or through sudo when it is available.
set -eu

# `make run`: build the program and run it. FreeSans (fonts-freefont-ttf) is made
# into the typeface compiled into the program; the build's artwork check reads the
# PNG with libpng itself; the ATK and atk-bridge headers build the screen reader
# bridge.
RUN_PACKAGES="
build-essential
cmake
ninja-build
pkg-config
juce-modules-source
libx11-dev
libxext-dev
libxrandr-dev
libxinerama-dev
libxcursor-dev
libfreetype-dev
libpng-dev
libfontconfig1-dev
libatk1.0-dev
libatk-bridge2.0-dev
fonts-freefont-ttf
"

# `make package`: dpkg-shlibdeps finds the package's Depends, file finds what it reads.
PACKAGE_PACKAGES="
dpkg-dev
file
"

# `make test`: GoogleTest, an X server and window managers (icewm, fluxbox,
# metacity, mutter and the tiling i3 too; sway, weston and KWin with XWayland for
# Wayland sessions, xhost to let root's clients in, wl-clipboard to read its clipboard as a Wayland
# client does; xsettingsd announces a scaled desktop as GNOME does), the tools
# that drive the program (ImageMagick reads its pixels back), the accessibility
# bus and pyatspi that read it as Orca does (and a GTK 3 window to compare with),
# gdb reads the heap's bytes in use from the running program,
# the checkers of what it installs (devscripts' hardening-check; faketime and
# diffoscope for the second build of the reproducibility test), and the X damage
# and record libraries of the window watcher that counts its frames.
TEST_PACKAGES="
$PACKAGE_PACKAGES
libgtest-dev
libgmock-dev
xvfb
openbox
xdotool
wmctrl
xclip
icewm
fluxbox
metacity
mutter
i3-wm
sway
weston
kwin-wayland
xwayland
wl-clipboard
x11-xserver-utils
xsettingsd
x11-utils
x11-apps
xrestop
fonts-dejavu-core
fonts-dejavu-extra
fonts-liberation
python3
valgrind
gdb
desktop-file-utils
appstream
imagemagick
lintian
groff-base
man-db
mandoc
at-spi2-core
dbus-daemon
dbus-bin
python3-gi
python3-pyatspi
libxdamage-dev
libxfixes-dev
libxtst-dev
gir1.2-gtk-3.0
devscripts
faketime
diffoscope-minimal
orca
speech-dispatcher
speech-dispatcher-espeak-ng
"

# `make screenshot`: the window under its own X server, captured with ImageMagick.
SCREENSHOT_PACKAGES="
xvfb
openbox
xdotool
x11-utils
imagemagick
"

# `make format`
FORMAT_PACKAGES="
clang-format
"

# The MinGW-w64 compilers (posix threads) and zlib for the target, NSIS for the
# installer, Wine to run both in the tests; dpkg-dev for `apt-get source`.
WINDOWS_PACKAGES="
g++-mingw-w64-x86-64-posix
gcc-mingw-w64-x86-64-posix
libz-mingw-w64-dev
nsis
wine
wine64
dpkg-dev
"

case "${1:-run}" in
    run) PACKAGES=$RUN_PACKAGES ;;
    test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES $WINDOWS_PACKAGES" ;;
    package) PACKAGES="$RUN_PACKAGES $PACKAGE_PACKAGES" ;;
    screenshot) PACKAGES="$RUN_PACKAGES $SCREENSHOT_PACKAGES" ;;
    format) PACKAGES=$FORMAT_PACKAGES ;;
    windows) PACKAGES="$RUN_PACKAGES $WINDOWS_PACKAGES" ;;
    *)
        echo "usage: install-deps.sh [run|test|package|screenshot|format|windows]" >&2
        exit 2
        ;;
esac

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
$SUDO apt-get install -y -q -o DPkg::Lock::Timeout=600 --no-install-recommends $missing

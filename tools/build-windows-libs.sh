#!/bin/sh
# Builds the image libraries the framework needs for the Windows target, once:
#
#   tools/build-windows-libs.sh DIR [JOBS]
#
# zlib comes from Debian's libz-mingw-w64-dev; libpng and libjpeg-turbo are
# built, as static libraries, from the upstream sources of Debian's own source
# packages. Those are fetched through a private apt configuration under DIR
# whose deb-src entries are derived from this machine's apt sources, so the
# machine's own apt configuration is never changed. The result is DIR/prefix.
set -eu

dir=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
prefix="$dir/prefix"
packages="libpng1.6 libjpeg-turbo"

# The stamp names the script that built the prefix: a changed recipe builds again.
stamp="$prefix/.built-$(cat "$0" "$here/derive-deb-src.sh" "$toolchain" | cksum | cut -d' ' -f1)"
if [ -f "$stamp" ]; then
    exit 0
fi
rm -rf "$prefix" "$dir/work"

say() { echo "build-windows-libs: $*"; }

#------------------------------------------------------------------------------
# A private apt: deb-src twins of the machine's deb entries, its own lists and cache.
apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
"$here/derive-deb-src.sh" /etc/apt "$apt_dir"

# apt-get or apt-cache with the private configuration.
apt_private() {
    tool=$1
    shift
    "$tool" -q \
        -o Dir::Etc::SourceList="$apt_dir/sources.list" \
        -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir/cache" \
        -o Debug::NoLocking=1 \
        -o APT::Sandbox::User="$(id -un)" \
        "$@"
}

say "reading the source package lists"
apt_private apt-get update >"$apt_dir/update.log" 2>&1 || {
    cat "$apt_dir/update.log" >&2
    exit 1
}

#------------------------------------------------------------------------------
# The upstream tarball of each package: the newest version first, then older
# ones (the newest, from the security suite, may be missing from the mirror).
mkdir -p "$dir/work"
fetch() {
    pkg=$1
    mkdir -p "$dir/work/$pkg"
    versions=$(apt_private apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V)
    for version in $versions; do
        (cd "$dir/work/$pkg" && apt_private apt-get source --download-only "$pkg=$version" >fetch.log 2>&1) || true
        orig=$(ls "$dir/work/$pkg/"*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1 || true)
        if [ -n "$orig" ]; then
            say "$pkg $version: $(basename "$orig")"
            mkdir -p "$dir/work/$pkg/src"
            tar -xf "$orig" -C "$dir/work/$pkg/src" --strip-components=1
            return 0
        fi
    done
    say "cannot fetch the source of $pkg" >&2
    cat "$dir/work/$pkg/fetch.log" >&2 2>/dev/null || true
    return 1
}

for pkg in $packages; do
    fetch "$pkg"
done

#------------------------------------------------------------------------------
configure() {
    cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$1/configure.log" 2>&1 || {
        cat "$1/configure.log" >&2
        exit 1
    }
}

build() {
    cmake --build "$1/build" -j "$jobs" >"$1/build.log" 2>&1 && cmake --install "$1/build" >>"$1/build.log" 2>&1 || {
        tail -n 50 "$1/build.log" >&2
        exit 1
    }
}

# zlib's package ships an import library beside libz.a: name the static one.
zlib_root=/usr/x86_64-w64-mingw32
say "building libpng"
src="$dir/work/libpng1.6/src"
shift $#
set -- -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON \
    -DZLIB_INCLUDE_DIR="$zlib_root/include" -DZLIB_LIBRARY="$zlib_root/lib/libz.a"
configure "$src" "$@"
build "$src"

say "building libjpeg-turbo"
src="$dir/work/libjpeg-turbo/src"
set -- -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
configure "$src" "$@"
build "$src"

# The framework's loader defines JPEG_INTERNALS, which needs the private header.
cp "$src/jpegint.h" "$prefix/include/"

# The loader includes jpeglib.h inside a namespace after the Windows headers;
# the Windows jconfig.h then skips its boolean typedef (rpcndr.h has one at
# global scope) and the namespace has none. Declare it unconditionally: the
# same type as rpcndr.h's, so both agree.
sed -i 's/^#ifndef __RPCNDR_H__.*$/#if 1 \/* boolean in every namespace that includes this *\//' \
    "$prefix/include/jconfig.h"
grep -q 'typedef unsigned char boolean;' "$prefix/include/jconfig.h" || {
    say "unexpected jconfig.h: no boolean typedef" >&2
    exit 1
}

rm -rf "$dir/work"
touch "$stamp"
say "done: $prefix"

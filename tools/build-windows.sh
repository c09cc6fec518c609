#!/bin/sh
# Cross-builds the Windows program and its packages into one folder:
#
#   tools/build-windows.sh DIR JOBS [CMAKE_ARGS...]
#
# DIR/veltrane.exe, DIR/Veltrane-VERSION-win64.exe (the installer) and
# DIR/Veltrane-VERSION-win64.zip. The target's libraries are built once into
# DIR/libs; later runs rebuild only what changed.
set -eu

dir=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres makensis cmake ninja; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "build-windows: $tool is missing: run tools/install-deps.sh windows (or make windows)" >&2
        exit 1
    fi
done

"$source_dir/tools/build-windows-libs.sh" "$dir/libs" "$jobs"

# The build's own tools run here: built natively first, unless a native build's
# tools are named (the tests use their own build's).
host_tools=${VELTRANE_HOST_TOOLS_DIR:-}
if [ -z "$host_tools" ]; then
    cmake -S "$source_dir" -B "$dir/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "$dir/host" -j "$jobs" --target veltrane_typeface_tool veltrane_artwork_check
    host_tools="$dir/host/tools"
fi

cmake -S "$source_dir" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
    -DVELTRANE_WINDOWS_LIBS="$dir/libs/prefix" -DVELTRANE_HOST_TOOLS_DIR="$host_tools" -DVELTRANE_BUILD_TESTS=OFF "$@"
cmake --build "$dir" -j "$jobs"

# Packages again only when the program, the packaging or the time that dates
# the packages' members (SOURCE_DATE_EPOCH, from the last commit) changed.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
installer="$dir/Veltrane-$version-win64.exe"
SOURCE_DATE_EPOCH=$(cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/SourceDateEpoch.cmake")
export SOURCE_DATE_EPOCH
if [ ! -f "$installer" ] || [ "$dir/veltrane.exe" -nt "$installer" ] || [ "$dir/CPackConfig.cmake" -nt "$installer" ] ||
    [ "$(cat "$dir/packages-date" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    (cd "$dir" && cpack -C Release)
    echo "$SOURCE_DATE_EPOCH" >"$dir/packages-date"
fi
(cd "$dir" && sha256sum veltrane.exe "Veltrane-$version-win64.exe" "Veltrane-$version-win64.zip" >SHA256SUMS)
echo "build-windows: $dir/veltrane.exe, $installer and $dir/Veltrane-$version-win64.zip, checksums in $dir/SHA256SUMS"

#!/bin/sh
# Writes deb-src twins of the deb entries of an apt configuration:
#
#   tools/derive-deb-src.sh ETC_APT_DIR OUT_DIR
#
# OUT_DIR/sources.list from the one-line lists and OUT_DIR/sources.list.d/
# derived.sources from the deb822 files: the same mirrors, suites, components
# and keys, for source packages. Disabled entries stay out.
set -eu

etc=$1
out=$2
mkdir -p "$out/sources.list.d"
: >"$out/sources.list"
: >"$out/sources.list.d/derived.sources"

for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
        BEGIN { RS = ""; FS = "\n" }
        {
            keep = 0; out = ""
            for (i = 1; i <= NF; i++) {
                line = $i
                if (line ~ /^[Ee]nabled:[ \t]*[Nn]o/) { keep = -1; break }
                if (line ~ /^[Tt]ypes:/) {
                    if (keep == 0 && line ~ /[: \t]deb([ \t]|$)/) keep = 1
                    line = "Types: deb-src"
                }
                out = out line "\n"
            }
            if (keep == 1) printf "%s\n", out
        }
    ' "$f" >>"$out/sources.list.d/derived.sources"
done

for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$out/sources.list"
done

if ! grep -q '^URIs:' "$out/sources.list.d/derived.sources" && ! [ -s "$out/sources.list" ]; then
    echo "derive-deb-src: no Debian package sources in $etc" >&2
    exit 1
fi

#!/bin/bash
# Builds the Debian package from a build folder, then checks what a clean system would get:
# the files in their places, the declared dependencies, and a program that starts from the
# unpacked tree.
#   check_package.sh BUILD_DIR
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package: $*" >&2; exit 1; }

# No compression: the check is about contents, and xz on a whole program is slow.
cpack -G DEB -B "$work/out" --config "$build_dir/CPackConfig.cmake" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=none >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/lumenplayer_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no lumenplayer_*.deb was made"

listing=$(dpkg-deb -c "$deb")
for path in ./usr/bin/lumenplayer ./usr/lib/lumenplayer/lumenplayer \
    ./usr/lib/lumenplayer/installed.txt ./usr/lib/lumenplayer/docs/readme.txt \
    ./usr/lib/lumenplayer/docs/manual_en.html ./usr/lib/lumenplayer/docs/manual_fr.html \
    ./usr/share/applications/lumenplayer.desktop \
    ./usr/share/icons/hicolor/scalable/apps/lumenplayer.svg \
    ./usr/share/mime/packages/lumenplayer.xml; do
    grep -q " $path\( ->\|$\)" <<<"$listing" || fail "$path is missing from the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libavformat libsdl2 libfluidsynth libsqlite3 libopenal-data; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
grep -q libmpv2 <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "libmpv2 is not recommended"
[ "$(dpkg-deb -f "$deb" Package)" = lumenplayer ] || fail "wrong package name"

# The unpacked program starts and knows it is an installed copy.
dpkg-deb -x "$deb" "$work/root"
version=$("$work/root/usr/bin/lumenplayer" --version) || fail "the packaged program does not start"
grep -qi "lumenplayer" <<<"$version" || fail "unexpected --version output: $version"
echo "package: $(basename "$deb") ok: $version"

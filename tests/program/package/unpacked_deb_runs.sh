#!/usr/bin/env bash
# The Debian package, unpacked (dpkg-deb -x, never installed) into a folder of its
# own: its layout, its metadata, and the game run from there headless on the
# package's own assets.
#   tests/program/package/unpacked_deb_runs.sh PACKAGE.deb
#   tests/program/package/unpacked_deb_runs.sh --from-build BUILD_DIR   (makes one with cpack first)
set -euo pipefail

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

if [[ "${1:-}" == --from-build ]]; then
  cpack --config "${2:?--from-build needs the build folder}/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null ||
    fail "cpack could not make the package"
  deb="$(ls "$work"/out/vantrell_*.deb)"
else
  deb="${1:?usage: unpacked_deb_runs.sh PACKAGE.deb | --from-build BUILD_DIR}"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"

# What a desktop needs, where it looks for it.
program=""
for candidate in "$root"/usr/games/vantrell "$root"/usr/bin/vantrell; do
  [[ -x "$candidate" ]] && program="$candidate"
done
[[ -n "$program" ]] || fail "no program in usr/games or usr/bin"
for file in usr/share/applications/vantrell.desktop usr/share/metainfo/com.vantrell.game.metainfo.xml \
            usr/share/man/man6/vantrell.6.gz usr/share/doc/vantrell/copyright usr/share/doc/vantrell/changelog.gz \
            usr/share/icons/hicolor/scalable/apps/vantrell.svg usr/share/vantrell/assets/Play.png; do
  [[ -s "$root/$file" ]] || fail "missing $file"
done
for size in 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vantrell.png"
  [[ -s "$icon" ]] || fail "missing the ${size}x${size} icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  [[ "$(od --endian=big -An -tu4 -j16 -N8 "$icon" | tr -s ' ')" == " $size $size" ]] ||
    fail "the ${size}x${size} icon is not ${size}x${size}"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libsdl2-2.0-0 libpng16-16 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# PNG files are read and written with libpng: SDL_image and the libraries it brings stay out.
[[ "$depends" != *libsdl2-image* ]] || fail "Depends names SDL_image, which the game does not link: $depends"
grep -qx 'StartupWMClass=vantrell' "$root/usr/share/applications/vantrell.desktop" ||
  fail "the launcher entry's window class is not the window's (vantrell)"

# Played from the unpacked folder, far from the source tree: a minute, on the package's assets.
cd "$work"
"$program" --headless --autoplay --seed 5 --frames 3600 --settings s.json --trace t.txt 2>errors.txt ||
  fail "the unpacked game failed: $(cat errors.txt)"
[[ ! -s errors.txt ]] || fail "the unpacked game wrote to stderr: $(cat errors.txt)"
grep -q $'\tscene\tPlay_Area$' t.txt || fail "the unpacked game never began a game"
# The assets it read are the package's: one taken away is missed, by name.
rm "$root/usr/share/vantrell/assets/Play.png"
"$program" --headless --frames 10 --settings s.json 2>errors.txt || fail "the game without Play.png failed"
grep -q 'missing image: Play.png' errors.txt || fail "the unpacked game did not read its own assets: $(cat errors.txt)"
echo "package test: $(basename "$deb") unpacks and plays ($(dpkg-deb -c "$deb" | wc -l) entries)"

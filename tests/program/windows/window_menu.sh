#!/usr/bin/env bash
# The exe started as a player starts it, in a window, under wine on a private X server
# (tests/helpers/with_private_display.sh gives DISPLAY): the window comes up and shows
# the title screen, told by its colours in a screenshot of the X screen (the sky's two
# purples and the title's yellow), not only by a file that exists.
#   window_menu.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" window "$1"
[[ -n ${DISPLAY:-} ]] || fail "no X display (run under tests/helpers/with_private_display.sh)"
for tool in xwininfo xwd xwdtopnm; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/windows installs x11-utils, x11-apps, netpbm)"
done

SDL_AUDIODRIVER=dummy wine_in_prefix "$exe" --settings "$work/s.json" >game.log 2>&1 &
for _ in $(seq 300); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Vantrell"' && break
  sleep 0.1
done
xwininfo -root -tree | grep -q '"Vantrell"' || { cat game.log >&2; fail "no window named Vantrell came up in 30 s"; }
sleep 3  # its first frames
xwd -root -silent | xwdtopnm >shot.ppm 2>/dev/null

python3 - shot.ppm <<'PY' || { cp shot.ppm "$build/window_menu_shot.ppm"; fail "the window does not show the title screen (screenshot kept as $build/window_menu_shot.ppm)"; }
import sys
data = open(sys.argv[1], "rb").read()
magic, size, depth, pixels = data.split(b"\n", 3)
width, height = map(int, size.split())
assert magic == b"P6" and depth == b"255", "not an 8-bit PPM"
wanted = {"the sky's dark purple": ((36, 26, 70), 20000),
          "the sky's purple": ((58, 38, 100), 20000),
          "the title's yellow": ((255, 201, 60), 5000)}
counts = dict.fromkeys(wanted, 0)
for i in range(0, width * height * 3, 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    for name, ((wr, wg, wb), _) in wanted.items():
        if abs(r - wr) <= 10 and abs(g - wg) <= 10 and abs(b - wb) <= 10:
            counts[name] += 1
missing = [f"{name}: {counts[name]} pixels, not {least}" for name, (_, least) in wanted.items() if counts[name] < least]
if missing:
    print("window_menu: " + "; ".join(missing), file=sys.stderr)
    sys.exit(1)
PY
echo "window: the title screen shows in a window under wine"

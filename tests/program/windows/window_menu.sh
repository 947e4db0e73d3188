#!/usr/bin/env bash
# The exe started as a player starts it, in a window, under wine on a private X server
# (tests/helpers/with_private_display.sh gives DISPLAY): the window comes up and shows
# the title screen, told by its colours in a screenshot of the window as the X server
# shows it (the sky's two purples and the title's yellow), not only by a file that exists.
#   window_menu.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" window "$1"
[[ -n ${DISPLAY:-} ]] || fail "no X display (run under tests/helpers/with_private_display.sh)"
for tool in xwininfo xwd xwdtopnm; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/windows installs x11-utils, x11-apps, netpbm)"
done

SDL_AUDIODRIVER=dummy wine_in_prefix "$exe" --settings "$work/s.json" >game.log 2>&1 &
# The game's top-level window. Wine makes and drops windows of its own meanwhile, and a
# tree that changes while it is read fails the read: it is read again.
game_window() {
  xwininfo -root -tree 2>/dev/null | awk '/"Vantrell": \("vantrell.exe"/ { print $1; exit }'
  return 0
}
window=""
for _ in $(seq 300); do
  window=$(game_window)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { cat game.log >&2; fail "no window named Vantrell came up in 30 s"; }
sleep 3  # its first frames
# The window as the X server shows it, with what is drawn inside it (the whole root
# cannot be read: wine's hidden windows of other visuals fail the read).
xwd -id "$window" -silent >shot.xwd 2>xwd.log && xwdtopnm <shot.xwd >shot.ppm 2>/dev/null \
  || { cat xwd.log >&2; fail "the game's window ($window) could not be read"; }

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

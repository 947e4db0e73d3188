#!/usr/bin/env bash
# How much of one core the game uses in a window when nothing moves: the main
# menu left alone, a game behind the pause menu, and the window hidden (the app
# in the background). Runs the real window under a private Xvfb, steers it with
# xdotool, and reads utime + stime from /proc/<pid>/stat over each span.
#   bench/idle_cpu.sh [path/to/vantrell] [seconds per span]   (default: build/release, 10 s)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/vantrell}"
span="${2:-10}"
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "idle_cpu: $tool is not installed (apt-get install xvfb xdotool)" >&2; exit 1; }
done

work="$(mktemp -d)"
display=":$((90 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
game=""
cleanup() {
  [[ -n "$game" ]] && kill "$game" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done

cd "$work"
SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$program" --trace t.txt --settings s.json > out.txt 2>&1 &
game=$!
window=""
for _ in $(seq 100); do window="$(xdotool search --pid "$game" 2> /dev/null | head -1)" && [[ -n "$window" ]] && break; sleep 0.1; done
[[ -n "$window" ]] || { echo "idle_cpu: the game's window did not appear" >&2; cat out.txt >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
# Percent of one core over the next $span seconds.
measure() {
  local before after
  before=$(cpu_ticks)
  sleep "$span"
  after=$(cpu_ticks)
  awk -v d=$((after - before)) -v t="$ticks" -v s="$span" 'BEGIN { printf "%.2f", 100 * d / (t * s) }'
}

# The menu rests once nobody has touched it for a while (kRestAfterSeconds, 10 s).
active=$(measure)
sleep 2
menu=$(measure)
# Play (the play button is at design point 489,210 of a 1024x768 window), then pause with Escape.
xdotool mousemove --window "$window" 489 558 click 1
sleep 2.5
xdotool key --window "$window" Escape
sleep 1
grep -q $'\tengine\tpause' t.txt || { echo "idle_cpu: the game did not pause" >&2; exit 1; }
paused=$(measure)
xdotool windowunmap "$window"
sleep 1
hidden=$(measure)
xdotool windowmap "$window"

echo "menu, first ${span} s (animating): ${active}% of one core"
echo "menu, left alone: ${menu}%"
echo "paused: ${paused}%"
echo "hidden (background): ${hidden}%"

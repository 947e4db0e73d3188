#!/usr/bin/env bash
# How much of one core the game uses in a window when nothing moves: the main
# menu left alone, a game behind the pause menu, and the window hidden (the app
# in the background), once with the sound on and once switched off on the title
# screen (then nothing can be heard and the audio device is parked). Runs the real
# window under a private Xvfb, steers it with xdotool, and reads utime + stime from
# /proc/<pid>/stat and the threads' wakeups from /proc/<pid>/task over each span.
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
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game/stat"; }
wakeups() { cat /proc/"$game"/task/*/status 2> /dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
# Percent of one core, and the game's threads' wakeups a second, over the next $span seconds.
measure() {
  local before after woken
  before=$(cpu_ticks)
  woken=$(wakeups)
  sleep "$span"
  after=$(cpu_ticks)
  woken=$(($(wakeups) - woken))
  awk -v d=$((after - before)) -v t="$ticks" -v s="$span" -v w="$woken" \
    'BEGIN { printf "%.2f%% of one core, %.0f wakeups/s", 100 * d / (t * s), w / s }'
}

# One run of the game: $1 is "on" or "off" (the sound switch at design point 800,94).
round() {
  rm -f t.txt s.json
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$program" --trace t.txt --settings s.json > out.txt 2>&1 &
  game=$!
  window=""
  for _ in $(seq 100); do window="$(xdotool search --pid "$game" 2> /dev/null | head -1)" && [[ -n "$window" ]] && break; sleep 0.1; done
  [[ -n "$window" ]] || { echo "idle_cpu: the game's window did not appear" >&2; cat out.txt >&2; exit 1; }
  sleep 1
  if [[ "$1" == off ]]; then
    xdotool mousemove --window "$window" 800 674 click 1
    sleep 0.5
    grep -q $'\taudio\tmusic_volume\t0' t.txt || { echo "idle_cpu: the sound did not switch off" >&2; exit 1; }
  fi
  # The menu rests once nobody has touched it for a while (kRestAfterSeconds, 10 s).
  local active menu paused hidden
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
  kill "$game" 2> /dev/null || true
  wait "$game" 2> /dev/null || true
  game=""

  echo "sound $1:"
  echo "  menu, first ${span} s (animating): ${active}"
  echo "  menu, left alone: ${menu}"
  echo "  paused: ${paused}"
  echo "  hidden (background): ${hidden}"
}

round on
round off

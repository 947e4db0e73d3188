#!/usr/bin/env bash
# The game's memory over a long autoplayed session in a window, at several window sizes:
# the peak (VmHWM) and the resident size (VmRSS) after the first minute and at the end,
# read from /proc/<pid>/status, each size in a private Xvfb of its own, all at once.
#   bench/rss.sh [path/to/vantrell] [minutes] [sizes...]
#   (default: build/release, 10 minutes, 1024x768 1600x900 1920x1080)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/vantrell}"
minutes="${2:-10}"
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1024x768 1600x900 1920x1080)
command -v xvfb-run > /dev/null || { echo "rss: xvfb-run is not installed (apt-get install xvfb)" >&2; exit 1; }
[[ -x "$program" ]] || { echo "rss: no program at $program (scripts/bench builds build/release)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
frames=$((minutes * 3600))

# One size: the game in a window for $frames frames; its figures in $work/<size>.txt.
run_size() {
  local size=$1 dir="$work/$1" game first=""
  mkdir -p "$dir"
  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" env SDL_AUDIODRIVER=dummy \
    "$program" --autoplay --seed 1 --size "$size" --frames "$frames" --settings "$dir/s.json" \
    > "$dir/out.txt" 2>&1 &
  local runner=$!
  for _ in $(seq 100); do
    game="$(pgrep -f -- "^$program .*--settings $dir/s.json" || true)"
    [[ -n "$game" ]] && break
    sleep 0.1
  done
  [[ -n "$game" ]] || { echo "rss: the game at $size did not start" >&2; cat "$dir/out.txt" >&2; return 1; }
  kb() { awk -v k="$1" '$1 == k":" { print $2 }' "/proc/$game/status" 2> /dev/null; }
  local seconds=0 rss="" hwm=""
  while kill -0 "$game" 2> /dev/null; do
    rss=$(kb VmRSS) hwm=$(kb VmHWM)
    if [[ $seconds -eq 60 ]]; then first="$rss $hwm"; fi
    sleep 1
    seconds=$((seconds + 1))
  done
  wait "$runner" || true
  read -r rss1 hwm1 <<< "${first:-0 0}"
  awk -v s="$size" -v r1="$rss1" -v h1="$hwm1" -v r="$rss" -v h="$hwm" -v t="$seconds" 'BEGIN {
    printf "%-10s peak %.1f MB; after 1 min %.1f MB (peak %.1f); after %d s %.1f MB\n",
      s, h / 1024, r1 / 1024, h1 / 1024, t, r / 1024 }' > "$work/$size.txt"
}

for size in "${sizes[@]}"; do run_size "$size" & done
wait
for size in "${sizes[@]}"; do cat "$work/$size.txt" 2> /dev/null || echo "$size: no figures"; done

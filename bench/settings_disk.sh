#!/usr/bin/env bash
# What the disk costs a headless game: the built-in player's game of a million
# frames, its settings file on a disk (a folder of the clone's build/, or DISK)
# and in memory (/dev/shm, or MEMORY), the runs interleaved; prints each run's wall
# time, the medians and their ratio (target: within 1.5), and checks that both
# places ended with the same file.
#   bench/settings_disk.sh [path/to/vantrell] [runs] [frames]   (default: build/release, 5, 1000000)
# DISK=folder MEMORY=folder pick the two places.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/vantrell}"
runs="${2:-5}"
frames="${3:-1000000}"
[[ -x "$program" ]] || { echo "settings_disk.sh: no program at $program (scripts/setup release builds it)" >&2; exit 1; }
mkdir -p "$root/build"
disk="$(mktemp -d "${DISK:-$root/build}/vantrell-disk.XXXXXX")"
memory="$(mktemp -d "${MEMORY:-/dev/shm}/vantrell-memory.XXXXXX")"
trap 'rm -rf "$disk" "$memory"' EXIT

# One run: its wall time in seconds.
run_one() {
  local folder="$1"
  rm -f "$folder"/s.json*
  local start=$EPOCHREALTIME
  "$program" --headless --autoplay --seed 3 --frames "$frames" --settings "$folder/s.json" > /dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$disk.times"
: > "$memory.times"
trap 'rm -rf "$disk" "$memory" "$disk.times" "$memory.times"' EXIT
for i in $(seq "$runs"); do
  # Alternate who goes first, so that a machine getting busier or quieter favours neither.
  if ((i % 2)); then run_one "$disk" >> "$disk.times"; run_one "$memory" >> "$memory.times"
  else run_one "$memory" >> "$memory.times"; run_one "$disk" >> "$disk.times"; fi
done
cmp -s "$disk/s.json" "$memory/s.json" || { echo "settings_disk.sh: the two runs saved different files" >&2; exit 1; }

on_disk="$(median < "$disk.times")"
in_memory="$(median < "$memory.times")"
echo "settings_disk: $frames frames, median of $runs runs; $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  disk   ($(stat -f -c %T "$disk")): ${on_disk} s   (runs: $(paste -sd' ' "$disk.times"))"
echo "  memory ($(stat -f -c %T "$memory")): ${in_memory} s   (runs: $(paste -sd' ' "$memory.times"))"
awk -v d="$on_disk" -v m="$in_memory" 'BEGIN { printf "  disk / memory: %.2f (target <= 1.5)\n", d / m }'

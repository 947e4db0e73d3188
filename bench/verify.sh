#!/usr/bin/env bash
# The CPU a verification costs, the way a leaderboard's server runs it: one process
# per recording, `vantrell --verify` and the verifier without SDL, vantrell-verify. The corpus is made afresh by the built-in
# player: for each of a handful of seeds, a 10-minute session and one short game
# (a slow player's first game, from --record-games). Each recording is verified
# ROUNDS times; the figure is the children's user + system CPU (getrusage), per
# verification, and the verifications a second one core manages.
#   bench/verify.sh [path/to/vantrell] [rounds]   (default: build/release, 20; vantrell-verify beside it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$root/build/release/app/vantrell}"
rounds="${2:-20}"
seeds=(1 2 3 4 5)
[[ -x "$program" ]] || { echo "verify.sh: no program at $program (scripts/setup release builds it)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
for seed in "${seeds[@]}"; do
  "$program" --headless --autoplay --seed "$seed" --frames 36000 --record "session-$seed.txt" --settings "s$seed.json"
  mkdir "games-$seed"
  "$program" --headless --autoplay=1500 --seed "$seed" --frames 3000 --record-games "games-$seed" --settings "g$seed.json"
  first="$(grep -l '^game-seed' "games-$seed"/* | head -1)"
  [[ -n "$first" ]] || { echo "verify.sh: seed $seed's slow player ended no game in 3000 frames" >&2; exit 1; }
  mv "$first" "game-$seed.txt"
done

python3 - "$program" "$rounds" "${seeds[@]}" << 'EOF'
import os, resource, subprocess, sys

program, rounds, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
verifier = os.path.join(os.path.dirname(program), "vantrell-verify")

def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def per_verification(command, kind):
    files = [f"{kind}-{seed}.txt" for seed in seeds]
    frames = 0
    for f in files:  # once to check and count, outside the measure
        out = subprocess.run(command + [f], check=True, capture_output=True, text=True).stdout
        frames += int(out.split('"frames":')[1].split(",")[0])
    start = cpu()
    for _ in range(rounds):
        for f in files:
            subprocess.run(command + [f], check=True, stdout=subprocess.DEVNULL)
    seconds = (cpu() - start) / (rounds * len(files))
    return seconds, frames / len(files)

commands = [("vantrell --verify", [program, "--verify"])]
if os.access(verifier, os.X_OK):
    commands.append(("vantrell-verify", [verifier]))
for name, command in commands:
    for kind, label in (("session", "10-minute session"), ("game", "one short game")):
        seconds, frames = per_verification(command, kind)
        print(f"{name:17} {label:17} frames={frames:6.0f} cpu_ms={seconds * 1000:6.2f} "
              f"verifications_per_core_second={1 / seconds:6.1f}")
EOF

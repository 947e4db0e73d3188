#!/usr/bin/env bash
# The leaderboard's speed on both stores: recordings verified a second by one worker
# (and per core of CPU, the verifiers' included), and top and rank answers at a million
# stored bests. The corpus is made afresh by the built-in player: one game on each of
# ten seeds, submitted ROUNDS times.
#   bench/board.sh [BUILD_DIR] [BESTS] [ROUNDS]   (default: build/release, 1000000, 20)
# PostgreSQL runs in a temporary folder (as nobody when run as root); without its server
# installed only SQLite is measured.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/common.sh"
build="${1:-$root/build/release}"
bests="${2:-1000000}"
rounds="${3:-20}"
need_whole_number "$bests" "usage: bench/board.sh [BUILD_DIR] [BESTS] [ROUNDS]"
need_whole_number "$rounds" "usage: bench/board.sh [BUILD_DIR] [BESTS] [ROUNDS]"
bench="$build/bench/board/board_bench"
board="$build/server/vantrell-board"
game="$build/app/vantrell"
for program in "$bench" "$board" "$game"; do
  [[ -x $program ]] || { echo "$me: $program is not built (cmake --build --preset release)" >&2; exit 1; }
done

work="$(mktemp -d)"
pg_stop=""
cleanup() { [[ -z $pg_stop ]] || eval "$pg_stop" >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/corpus"
for seed in 1 2 3 4 5 6 7 8 9 10; do
  mkdir -p "$work/games-$seed"
  "$game" --headless --autoplay=250 --game-seed "$seed" --frames 20000 --record-games "$work/games-$seed" \
    --settings "$work/settings-$seed.json" >/dev/null 2>&1
  cp "$work/games-$seed/game-$seed.txt" "$work/corpus/"
done

echo "== SQLite"
"$bench" --board "$board" --db "$work/board.sqlite" --bests 0 --verify-corpus "$work/corpus" --verify-rounds "$rounds"
"$bench" --board "$board" --db "$work/board.sqlite" --bests "$bests"

pg_bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [[ -z $pg_bin || ! -x $pg_bin/initdb ]]; then
  echo "$me: PostgreSQL's server is not installed (apt-get install postgresql); SQLite only" >&2
  exit 0
fi
as=()
if [[ $(id -u) -eq 0 ]]; then chmod 755 "$work"; mkdir "$work/pg"; chown nobody "$work/pg"; as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --); else mkdir "$work/pg"; fi
"${as[@]}" "$pg_bin/initdb" -D "$work/pg/data" -U board --auth=trust -E UTF8 --no-sync >"$work/pg/initdb.log" 2>&1
"${as[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/server.log" -w \
  -o "-c listen_addresses='' -k $work/pg -c max_connections=200" start >/dev/null
pg_stop="${as[*]} '$pg_bin/pg_ctl' -D '$work/pg/data' -m fast stop"
echo "== PostgreSQL"
uri="postgresql:///postgres?host=$work/pg&user=board"
"$bench" --board "$board" --db "$uri" --bests 0 --verify-corpus "$work/corpus" --verify-rounds "$rounds"
"$bench" --board "$board" --db "$uri" --bests "$bests"

#!/usr/bin/env bash
# The exe under wine plays the same game as the Linux build: the golden replay's trace
# is byte for byte the Linux one (and its digest begins with the rules id), and a game
# recorded on either system verifies on the other to the same results.
#   determinism.sh BUILD_FOLDER      (VANTRELL_LINUX_PROGRAM: the Linux build)
source "$(dirname "$0")/lib.sh" determinism "$1"
need_linux_program

golden_args=(--headless --size 1024x768 --frames 1150 --replay "$golden")
wine_in_prefix "$exe" "${golden_args[@]}" --settings w.json --trace windows.txt >/dev/null \
  || fail "the exe did not play the golden replay"
"$linux_program" "${golden_args[@]}" --settings l.json --trace linux.txt >/dev/null
if ! cmp -s windows.txt linux.txt; then
  diff linux.txt windows.txt | head -5 >&2
  fail "the golden replay's trace under wine differs from the Linux build's (above: the first lines that differ)"
fi
digest=$(sha256sum <windows.txt | cut -c1-64)
rules=$(sed -nE 's/.*kRulesId[^"]*"([0-9a-f]+)".*/\1/p' "$source_root/scenes/rules.h")
[[ -n $rules && $digest == "$rules"* ]] || fail "the golden trace's digest $digest does not begin with the rules id '$rules'"

# One game recorded on each side (the built-in player, slow enough to be struck).
mkdir on-linux on-windows
"$linux_program" --headless --autoplay=700 --seed 11 --frames 8000 --record-games on-linux --settings a.json >/dev/null
wine_in_prefix "$exe" --headless --autoplay=700 --seed 12 --frames 8000 --record-games on-windows --settings b.json >/dev/null \
  || fail "the exe did not play the game it was to record"
recordings=(on-linux/game-*.txt on-windows/game-*.txt)
((${#recordings[@]} == 2)) && [[ -f ${recordings[0]} && -f ${recordings[1]} ]] \
  || fail "expected one recorded game from each side, found: ${recordings[*]}"
for recording in "${recordings[@]}"; do
  on_linux=$("$linux_program" --verify "$recording") || fail "the Linux build does not verify $recording"
  # The exe's stdout may end its line the Windows way.
  on_windows=$(wine_in_prefix "$exe" --verify "$recording" | tr -d '\r') || fail "the exe does not verify $recording"
  [[ $on_linux == *'"score":'* ]] || fail "no score in the verification of $recording: $on_linux"
  [[ $on_windows == "$on_linux" ]] \
    || fail "$recording verifies differently: Linux says $on_linux, Windows $on_windows"
done
echo "determinism: the golden trace ($digest) and both recordings agree"

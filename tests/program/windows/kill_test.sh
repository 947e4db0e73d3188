#!/usr/bin/env bash
# The saves survive a kill under wine too: scripts/kill-test's rounds (a headless game
# played by the built-in player, killed at a random moment; the settings file must stay
# sound and its best never fall, and the next round's lock must be free) with the exe.
# The process killed is the exe's own (see write_launcher in lib.sh).
#   kill_test.sh BUILD_FOLDER [ROUNDS]   (default 8)
source "$(dirname "$0")/lib.sh" kill "$1"
rounds=${2:-8}
write_launcher launcher
VANTRELL_PROGRAM="$work/launcher" "$source_root/scripts/kill-test" "$rounds"

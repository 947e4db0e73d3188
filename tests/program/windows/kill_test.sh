#!/usr/bin/env bash
# The saves survive a kill under wine too: scripts/kill-test's rounds (a headless game
# played by the built-in player, killed at a random moment; the settings file must stay
# sound and its best never fall, and the next round's lock must be free) with the exe.
# The process killed is the exe's own: wine runs a Windows program in the process that
# started it, and the launcher below execs wine.
#   kill_test.sh BUILD_FOLDER [ROUNDS]   (default 8)
source "$(dirname "$0")/lib.sh" kill "$1"
rounds=${2:-8}
wine_in_prefix "$exe" --version >/dev/null || fail "the exe does not start"  # the prefix made, its server up
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)
cat >launcher <<EOC
#!/bin/sh
WINEPREFIX='$prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' exec '$wine' '$exe' "\$@"
EOC
chmod +x launcher
VANTRELL_PROGRAM="$work/launcher" "$source_root/scripts/kill-test" "$rounds"

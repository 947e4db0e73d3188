# What the tests of the Windows exe share; each sources it:
#   source "$(dirname "$0")/lib.sh" NAME BUILD_FOLDER
# They run on the build machine, the exe under wine, each in a wine prefix of its own
# (<build>/wine-tests/NAME, made afresh), so that %APPDATA% and Program Files start empty.
# shellcheck shell=bash
set -euo pipefail
test_name=$1
build=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source_root="$(cd "$here/../../.." && pwd)"
wine_run="$source_root/tests/helpers/wine_run.sh"
golden="$source_root/tests/program/menu_game_board_menu.txt"
exe="$build/app/vantrell.exe"

prefix="$build/wine-tests/$test_name"
rm -rf "$prefix" "$prefix.lock"
mkdir -p "$prefix"
work="$(mktemp -d "$prefix.work.XXXXXX")"
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() { echo "$test_name: $*" >&2; exit 1; }

# Runs a Windows program of this test's prefix; a path may be a Unix one (wine maps / to Z:).
wine_in_prefix() { "$wine_run" "$prefix" "$@"; }

# Writes an executable script at $1 that runs the exe in this test's prefix with its
# arguments. wine runs a Windows program in the process that started it and the script
# execs wine, so a process started from it in the background is the game's own, and a
# kill is the game's. The prefix is made and its server started first.
write_launcher() {
  wine_in_prefix "$exe" --version >/dev/null || fail "the exe does not start"
  local wine
  wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine)
  cat >"$1" <<EOC
#!/bin/sh
WINEPREFIX='$prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' exec '$wine' '$exe' "\$@"
EOC
  chmod +x "$1"
}

# The per-user data folder of the prefix's user, where SDL_GetPrefPath puts the settings.
appdata() { echo "$prefix/drive_c/users/$(id -un)/AppData/Roaming"; }
settings_file() { echo "$(appdata)/vantrell/Vantrell/settings.json"; }

# The best score saved in a settings file, or "BAD ..." when the file is not sound.
best_in() {
  python3 - "$1" <<'PY'
import json, sys
try:
    data = json.load(open(sys.argv[1], "rb"))
except (OSError, ValueError) as e:
    print("BAD", e); sys.exit()
best = data.get("Is_High_Score") if isinstance(data, dict) else None
print(best if isinstance(best, int) and not isinstance(best, bool) else "BAD best score %r" % (best,))
PY
}

# The Linux build of the game the Windows one is held to (VANTRELL_LINUX_PROGRAM); a
# test that needs it is skipped without it (status 77).
need_linux_program() {
  linux_program=${VANTRELL_LINUX_PROGRAM:-}
  if [[ -z $linux_program || ! -x $linux_program ]]; then
    echo "skipped: VANTRELL_LINUX_PROGRAM names no Linux build of the game (scripts/windows --test sets it)"
    exit 77
  fi
}

# The release folder unzipped (the zip is made by the vantrell_windows_zip target).
release_zip() {
  local zips=("$build"/release/vantrell-*-windows-x64.zip)
  [[ -f ${zips[0]} ]] || fail "no zip in $build/release (build the vantrell_windows_zip target)"
  echo "${zips[0]}"
}

#!/usr/bin/env bash
# The zip plays unzipped anywhere: here into a folder named in letters outside ASCII
# ("Zoë", then a Chinese name), started from elsewhere, the exe finds the assets beside
# it (none are read from the build's source tree) and saves its best in %APPDATA%.
#   zip_folder.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" zip "$1"
zip=$(release_zip)
folder="$work/Zoë/游戏"
mkdir -p "$folder"
(cd "$folder" && cmake -E tar xf "$zip")
game=$(echo "$folder"/vantrell-*-windows-x64/vantrell.exe)
[[ -f $game ]] || fail "the zip holds no vantrell-*-windows-x64/vantrell.exe"

# Every file the exe opens, from wine's own account of its file calls.
WINEDEBUG=trace+file wine_in_prefix "$game" --headless --size 1024x768 --frames 1150 --replay "$golden" \
  >/dev/null 2>opened.log || { grep -v ':trace:' opened.log >&2; fail "the unzipped game did not play the golden replay"; }
grep -q 'Cop\.png' opened.log || fail "the game never opened its assets (no Cop.png in wine's file log)"
# Wine writes a path with / or with \\ (its escape of \); either way the source tree's
# assets must not be in it.
sed 's|\\\\|/|g' opened.log >opened-paths.log
if grep -qF "${source_root#/}/assets/" opened-paths.log; then
  fail "the unzipped game read assets from the build's source tree, not from beside it"
fi

best=$(best_in "$(settings_file)")
[[ $best == 25 ]] || fail "the best score in $(settings_file) is '$best', not the golden replay's 25"
echo "zip: unzipped into '$folder', played and saved its best (25) in %APPDATA%"

#!/usr/bin/env bash
# The installer installs silently (/S) into Program Files with a Start-menu shortcut for
# all users; the installed game plays and saves its best in %APPDATA%; the uninstaller
# (silent too) removes the program, its shortcut and its uninstall entry, and keeps the
# best.
#   installer.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" installer "$1"
setups=("$build"/release/vantrell-*-windows-x64-setup.exe)
[[ -f ${setups[0]} ]] || fail "no installer in $build/release (build the vantrell_windows_installer target)"
program_files="$prefix/drive_c/Program Files/Vantrell"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vantrell.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrell'

wine_in_prefix "${setups[0]}" /S || fail "the silent install failed"
for file in vantrell.exe uninstall.exe assets/Cop.png licences/licences.txt; do
  [[ -f $program_files/$file ]] || fail "the install has no $file in Program Files\\Vantrell"
done
[[ -f $shortcut ]] || fail "no Start-menu shortcut for all users"
wine_in_prefix reg query "$uninstall_key" /v DisplayVersion >/dev/null || fail "no uninstall entry"

wine_in_prefix 'C:\Program Files\Vantrell\vantrell.exe' --headless --size 1024x768 --frames 1150 --replay "$golden" \
  >/dev/null || fail "the installed game did not play the golden replay"
[[ $(best_in "$(settings_file)") == 25 ]] || fail "the installed game saved no best of 25 in $(settings_file)"

# The uninstaller copies itself away and goes on alone: wait for the program to go.
wine_in_prefix 'C:\Program Files\Vantrell\uninstall.exe' /S || fail "the silent uninstall failed to start"
for _ in $(seq 150); do [[ -e $program_files ]] || break; sleep 0.2; done
[[ ! -e $program_files ]] || fail "the uninstall left Program Files\\Vantrell: $(ls -R "$program_files" | head -5)"
[[ ! -e $shortcut ]] || fail "the uninstall left the Start-menu shortcut"
! wine_in_prefix reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall left its uninstall entry"
[[ $(best_in "$(settings_file)") == 25 ]] || fail "the uninstall did not keep the best score in $(settings_file)"
echo "installer: installed silently, played, uninstalled; the best (25) stays in %APPDATA%"

#!/usr/bin/env bash
# The released exe as Windows sees it: a windowed program (the GUI subsystem, so no
# console window opens beside the game), importing only DLLs that come with Windows,
# carrying its icon, its version information and its manifest (per-monitor DPI aware,
# UTF-8 as its code page).
#   exe_check.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" exe "$1"
released=$(echo "$build"/release/vantrell-*-windows-x64/vantrell.exe)
[[ -f $released ]] || fail "no released exe in $build/release (build the vantrell_windows_zip target)"
objdump=x86_64-w64-mingw32-objdump

"$objdump" -p "$released" >headers.txt
grep -qE '^Subsystem[[:space:]]+00000002' headers.txt || fail "not a windowed program: $(grep Subsystem headers.txt)"
system_dlls=" advapi32.dll bcrypt.dll crypt32.dll winhttp.dll secur32.dll ntdll.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll setupapi.dll shell32.dll user32.dll version.dll winmm.dll dinput8.dll dxgi.dll d3d9.dll d3d11.dll opengl32.dll ws2_32.dll shlwapi.dll "
while read -r dll; do
  [[ $system_dlls == *" ${dll,,} "* ]] || fail "the exe needs $dll, which Windows does not bring"
done < <(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' headers.txt)

wrestool -l "$released" >resources.txt
for kind in "type=group_icon" "type=version" "--type=24 "; do
  grep -q -- "$kind" resources.txt || fail "the exe carries no ${kind//--type=24 /manifest} resource"
done
wrestool -x --raw --type=24 "$released" >manifest.xml
for setting in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2' \
               '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8<'; do
  grep -qF "$setting" manifest.xml || fail "the manifest lacks $setting"
done
version=$(sed -nE 's/^project\(vantrell VERSION ([0-9.]+) .*/\1/p' "$source_root/CMakeLists.txt")
wrestool -x --raw --type=16 "$released" | tr -d '\0' >version.txt
grep -qa "ProductVersion$version" version.txt || fail "the version information does not say $version"
echo "exe: windowed, only system DLLs, icon, version $version and manifest"

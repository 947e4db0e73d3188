#!/usr/bin/env bash
# Runs a Windows program of the windows build under wine: the build's
# CMAKE_CROSSCOMPILING_EMULATOR (cmake/mingw-w64-x86_64.cmake), so that ctest and
# GoogleTest's discovery run the cross-built tests as they run native ones.
#
# Usage: wine_run.sh WINEPREFIX PROGRAM.exe [ARG...]
#
# The wine prefix is private to the build folder and made on first use; one wineserver
# stays up between programs (a cold start costs seconds, a warm one a fraction) and
# leaves by itself a few minutes after the last. A run that outlasts
# VANTRELL_WINE_TIMEOUT seconds (default 600), or that wine itself failed to start (its
# own error, no output at all, or a test program without GoogleTest's banner), is tried
# once more; the program's output is passed on from the last try only.
set -uo pipefail
prefix=${1:?usage: wine_run.sh WINEPREFIX PROGRAM.exe [ARG...]}
shift
export WINEPREFIX=$prefix WINEARCH=win64
# Quiet, no browser or .NET add-ons to install, no desktop integration written to $HOME.
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine) \
  || { echo "wine_run.sh: wine is missing (scripts/windows installs it)" >&2; exit 1; }
timeout_s=${VANTRELL_WINE_TIMEOUT:-600}

# A test on the list of those skipped under wine says why and is counted as skipped (77,
# the SKIP_RETURN_CODE tests/CMakeLists.txt gives the windows build's tests).
skip_list="$(dirname "$0")/../skipped_under_wine.txt"
for arg in "$@"; do
  [[ $arg == --gtest_filter=* ]] || continue
  while read -r kind pattern reason; do
    # shellcheck disable=SC2053  # the pattern is a glob
    if [[ $kind == test && ${arg#--gtest_filter=} == $pattern ]]; then
      echo "skipped under wine: $reason (tests/skipped_under_wine.txt)"
      exit 77
    fi
  done <"$skip_list"
done

mkdir -p "$prefix"
{
  flock 9
  # A persistent server first, so that wineboot and every program after it use it: it
  # stays up 300 s after its last program (a no-op when one is up). Started without the
  # lock and without our output, which it would otherwise hold for as long as it lives
  # (and a caller reading our output to its end would wait for it).
  wineserver -p 300 </dev/null >/dev/null 2>&1 9>&-
  if [[ ! -f $prefix/.ready ]]; then
    "$wine" wineboot --init >"$prefix/wineboot.log" 2>&1 9>&- || { cat "$prefix/wineboot.log" >&2; exit 1; }
    # The temporary folder on the build machine's drive (Z:, which wine maps to /), so
    # that the build folder's own paths, given as /work/..., still name it from a test
    # that works in a temporary folder.
    mkdir -p "$prefix/tmp"
    temp="Z:${prefix//\//\\}\\tmp"
    for name in TEMP TMP; do
      "$wine" reg add 'HKCU\Environment' /v "$name" /t REG_EXPAND_SZ /d "$temp" /f >>"$prefix/wineboot.log" 2>&1 9>&- \
        || { cat "$prefix/wineboot.log" >&2; exit 1; }
    done
    touch "$prefix/.ready"
  fi
} 9>"$prefix.lock"

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
# A test program of GoogleTest's always prints its banner; one that failed without it
# never ran its test.
gtest_run=false
for arg in "$@"; do [[ $arg == --gtest_filter=* ]] && gtest_run=true; done
did_not_start() {
  ((status == 124 || status == 137)) && return 0  # the timeout
  ((status == 0)) && return 1
  # wine's own start-up errors begin with "wine: " or name its server; a rare one says nothing.
  grep -qE '^(wine: |wine client error|wineserver: )' "$err" && return 0
  [[ ! -s $out && ! -s $err ]] && return 0
  $gtest_run && ! grep -q '^\[==========\]' "$out"
}
for attempt in 1 2; do
  timeout -k 10 "$timeout_s" "$wine" "$@" >"$out" 2>"$err"
  status=$?
  if did_not_start; then
    ((attempt == 1)) && { echo "wine_run.sh: $1 did not run (status $status), trying once more" >&2; continue; }
  fi
  break
done
cat "$out"
cat "$err" >&2
((status != 0)) && [[ ! -s $out && ! -s $err ]] && echo "wine_run.sh: $1 ended with status $status and printed nothing" >&2
exit "$status"

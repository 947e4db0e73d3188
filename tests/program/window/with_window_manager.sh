#!/bin/sh
# Runs a test program on a private X server (tests/helpers/with_private_display.sh)
# with a real window manager (openbox), so that full screen, focus and window
# properties behave as on a desktop. Without Xvfb or openbox the program runs with no
# display, and its tests skip saying so (scripts/setup installs both with
# VANTRELL_SETUP_TESTS=1).
if [ "$1" != --on-private-display ]; then
  for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" > /dev/null 2>&1; then
      echo "$tool is not installed; the window-manager tests skip"
      exec env -u DISPLAY -u WAYLAND_DISPLAY "$1"
    fi
  done
  exec "$(dirname "$0")/../../helpers/with_private_display.sh" "$0" --on-private-display "$1"
fi
program="$2"
work="$(mktemp -d)"
# Its own home, so no desktop's openbox settings are read or written.
HOME="$work" XDG_CONFIG_HOME="$work/config" openbox --sm-disable > "$work/wm.log" 2>&1 &
wm=$!
stop() { kill "$wm" 2> /dev/null; wait "$wm" 2> /dev/null; rm -rf "$work"; }
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then echo "openbox did not start: $(cat "$work/wm.log")"; stop; exit 1; fi
  sleep 0.05
done
"$program"
status=$?
stop
exit "$status"

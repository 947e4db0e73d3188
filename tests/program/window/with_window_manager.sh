#!/bin/sh
# Runs a test program on a private X server (Xvfb, 1280x1024) with a real window
# manager (openbox), so that full screen, focus and window properties behave as on
# a desktop. Without Xvfb or openbox the program runs with no display, and its tests
# skip saying so (scripts/setup installs both with VANTRELL_SETUP_TESTS=1).
program="$1"
for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "$tool is not installed; the window-manager tests skip"
    exec env -u DISPLAY -u WAYLAND_DISPLAY "$program"
  fi
done
work="$(mktemp -d)"
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
stop() { kill "$wm" "$xvfb" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"; }
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2> /dev/null; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")"; stop; exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
# Its own home, so no desktop's openbox settings are read or written.
HOME="$work" XDG_CONFIG_HOME="$work/config" openbox --sm-disable > "$work/wm.log" 2>&1 &
wm=$!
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

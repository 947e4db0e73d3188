#!/bin/sh
# Runs a test program (with any arguments) on a private X server when one can be
# started here, and as it is otherwise (it then skips what needs a display, and says
# so). Xvfb picks the display number itself (-displayfd), so programs started at the
# same moment never race for one number, and the server goes when the program ends.
if ! command -v Xvfb > /dev/null 2>&1; then
  echo "no private X server could be started (is xvfb installed?); window tests skip without a display"
  exec env -u DISPLAY -u WAYLAND_DISPLAY "$@"
fi
work="$(mktemp -d)"
# Room for a 1600x900 window.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
stop() { kill "$xvfb" 2> /dev/null; wait "$xvfb" 2> /dev/null; rm -rf "$work"; }
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 400 ] || ! kill -0 "$xvfb" 2> /dev/null; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")"; stop; exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY
"$@"
status=$?
stop
exit "$status"

#!/bin/sh
# Runs a test program under a private X server when one can be started here, and
# as it is otherwise (it then skips what needs a display, and says so).
program="$1"
screen="-screen 0 1920x1080x24"  # room for a 1600x900 window
if command -v xvfb-run > /dev/null 2>&1 && xvfb-run -a -s "$screen" true > /dev/null 2>&1; then
  exec xvfb-run -a -s "$screen" "$program"
fi
echo "no private X server could be started (is xvfb installed?); window tests skip without a display"
exec "$program"

#!/bin/sh
# Runs a test program under a private X server when one can be started here, and
# as it is otherwise (it then skips what needs a display, and says so).
program="$1"
screen="-screen 0 1280x1024x24"
if command -v xvfb-run > /dev/null 2>&1 && xvfb-run -a -s "$screen" true > /dev/null 2>&1; then
  exec xvfb-run -a -s "$screen" "$program"
fi
echo "no private X server could be started (is xvfb installed?); window tests skip without a display"
exec "$program"

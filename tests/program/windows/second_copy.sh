#!/usr/bin/env bash
# One game per settings file under wine too: while a copy plays on a settings file in a
# folder named in letters outside ASCII (given on the command line, so read as UTF-8),
# a second copy on it says so, naming the file as given, and exits 1 without touching
# it; once the first is killed, the lock is free for the next.
#   second_copy.sh BUILD_FOLDER
source "$(dirname "$0")/lib.sh" second_copy "$1"
write_launcher play  # the copy started in the background is the game itself

folder="$work/Zoë/警察局"
settings="$folder/settings.json"
./play --headless --monkey 1 --frames 10000000 --settings "$settings" >first.log 2>&1 &
first=$!
for _ in $(seq 300); do [[ -f $settings.lock ]] && break; sleep 0.1; done
[[ -f $settings.lock ]] || fail "the first copy made no lock file beside '$settings'"
sleep 1  # the lock is taken right after the file is made

status=0
./play --headless --frames 10 --settings "$settings" >second.out 2>second.err || status=$?
kill -0 "$first" 2>/dev/null || fail "the first copy ended before the second was started: $(cat first.log)"
[[ $status == 1 ]] || fail "the second copy exited with $status, not 1: $(cat second.err)"
grep -qF "another copy of the game is using the settings file '$settings'" second.err \
  || fail "the second copy did not say why, with the path as given: $(cat second.err)"

kill -KILL "$first"
wait "$first" 2>/dev/null || true
./play --headless --frames 10 --settings "$settings" >third.out 2>third.err \
  || fail "a copy after the first was killed did not start: $(cat third.err)"
echo "second_copy: refused while '$settings' was in use (status 1), started once it was free"

#!/usr/bin/env bash
# `make run` starts the program against the simulated radio and a preferences folder of
# its own, whatever serial ports the machine has (a PC's built-in /dev/ttyS0 included)
# and whatever port an earlier session chose; the user's home is left alone.
set -euo pipefail
src=$1
bin=$2
tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -- "-$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- launcher output" >&2
  cat "$tmp/out" >&2 || true
  echo "--- simulator trace" >&2
  head -60 "$tmp/err" >&2 || true
  exit 1
}

# A build folder of its own, so the test shares no sim-prefs with a user's `make run`.
mkdir -p "$tmp/build/sim" "$tmp/build/sim-prefs" "$tmp/home"
ln -s "$bin/Z6Utility" "$tmp/build/Z6Utility"
ln -s "$bin/sim/z6sim" "$tmp/build/sim/z6sim"
# The agreement was accepted in an earlier session, which chose the built-in port.
printf 'First\n1\nPortName\n/dev/ttyS0\nPortCheck\ntrue\nPortField\n/dev/ttyS0\n' \
  >"$tmp/build/sim-prefs/.Z6UtilPrefs"

HOME="$tmp/home" Z6SIM_OPTIONS=--trace setsid "$src/scripts/run-program" "$tmp/build" \
  >"$tmp/out" 2>"$tmp/err" </dev/null &
pid=$!

# Identified: the revisions, the option string and the serial number were asked and answered.
for _ in $(seq 1 200); do
  grep -q '^>> ER83FA02' "$tmp/err" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the launcher ended early"
  sleep 0.1
done
grep -q '^>> RVM' "$tmp/err" || fail "the program did not ask the simulated radio for its revision"
grep -q '^>> OM' "$tmp/err" || fail "the program did not read the simulated radio's options"
grep -q '^>> ER83FA02' "$tmp/err" || fail "the program did not read the simulated radio's serial number"
grep -q 'answers on /dev/pts/' "$tmp/out" || fail "the launcher did not name the simulator's terminal"

[ ! -e "$tmp/home/Zelmora" ] || fail "the user's ~/Zelmora was created"
[ ! -e "$tmp/home/.config/.Z6UtilPrefs" ] || fail "the user's preferences were created"
[ -d "$tmp/build/sim-home/Zelmora/Z6_Firmware" ] || fail "the program's own folders are missing"
prefs=$(cat "$tmp/build/sim-prefs/.Z6UtilPrefs")
expected=$(printf 'First\n1\nPortName\nZ6 simulator\nPortCheck\nfalse\nPortField\n/dev/ttyS0')
[ "$prefs" = "$expected" ] || fail "preferences set up as: $prefs"
echo "PASS: the simulated radio was identified"

#!/bin/sh
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Drives the shipped event script with the built parmoden through a BBS's mail cycle in a scratch
# directory: mail runs that add to the log or start a new one, a failure, a trim that is refused
# and a kill between them; at the end the bulletin holds the last mail runs that the script keeps,
# each once, in order. What the script says for each exit status. Then the shipped logrotate snippet on a bulletin past its size.
# Usage: event-script-test.sh EXAMPLE_DIR PARMODEN_BINARY
set -u
example=$(realpath "$1")
binary=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# parmoden, through a wrapper that leaves its process number for the kill below.
cat >"$scratch/parmoden" <<WRAPPER
#!/bin/sh
echo \$\$ >"$scratch/parmoden.pid"
exec "$binary" "\$@"
WRAPPER
chmod +x "$scratch/parmoden"
PARMODEN=$scratch/parmoden
export PARMODEN

bbs=$scratch/bbs
mkdir -p "$bbs/mail" "$bbs/tosser" "$bbs/text"
# The log lies in the mail program's directory, the bulletin in the BBS's text directory.
sed -e 's|^toss\.log|../tosser/toss.log|' -e 's|^bulletin\.bbs|../text/bullet5.bbs|' \
  "$example/PARMODEN.CFG" >"$bbs/mail/PARMODEN.CFG"
log=$bbs/tosser/toss.log
bulletin=$bbs/text/bullet5.bbs

# The example's mail run with the date of day N, so every run's lines can be told apart.
mail_run() {
  sed "s/03-14-96/03-$1-96/g" "$example/toss.log"
}
# Every mail run the bulletin must hold, in order.
: >"$scratch/all.log"
record() {
  cat >>"$scratch/all.log"
}

# Runs the event script; its standard error goes to event.err. Gives its exit status.
run_event() {
  PARMODEN_DIR=$bbs/mail setsid --wait sh "$example/after-mail-run.sh" \
    </dev/null >/dev/null 2>"$scratch/event.err"
}

expect_status() {
  run_event
  status=$?
  [ "$status" -eq "$1" ] || fail "$2: exit status $status, expected $1: $(cat "$scratch/event.err")"
}

# 1. The first mail run starts the log.
mail_run 10 | tee "$log" | record
expect_status 0 "first mail run"
# 2. The next mail run appends to the same log; the event script runs twice.
mail_run 11 | tee -a "$log" | record
expect_status 0 "a log that grew"
expect_status 0 "a second call with nothing new"
# 3. The mail program starts a new log.
mv "$log" "$log.old"
mail_run 12 | tee "$log" | record
expect_status 0 "a new log"
# 4. A mail run leaves a line too long for the bulletin: the call fails and appends nothing, the
#    sysop mends the log, and the next call appends the run.
before=$(cksum <"$bulletin")
mail_run 13 >"$scratch/run13.log"
{ cat "$scratch/run13.log"; head -c 32751 /dev/zero | tr '\0' x; printf '\r\n'; } >>"$log"
expect_status 15 "a line too long"
[ "$(cksum <"$bulletin")" = "$before" ] || fail "a failed call changed the bulletin"
grep -q 'the bulletin is as it was' "$scratch/event.err" || fail "a failed call said nothing"
truncate -s -32753 "$log"
record <"$scratch/run13.log"
expect_status 0 "the mended log"
# 5. Something lies under the new bulletin's name, so the older runs cannot be dropped: the call
#    keeps the run's lines and says so, and the next call drops the older runs.
mkdir "$bulletin-new"
mail_run 15 | tee -a "$log" | record
expect_status 75 "a refused trim"
grep -q 'after appending these lines' "$scratch/event.err" ||
  fail "a refused trim said: $(cat "$scratch/event.err")"
[ "$(grep -c 'Started at' "$bulletin")" -gt 7 ] || fail "a refused trim dropped runs"
rmdir "$bulletin-new"
expect_status 0 "the call after the refused trim"
[ "$(grep -c 'Started at' "$bulletin")" -eq 7 ] || fail "the bulletin does not keep 7 mail runs"
# 6. A long mail run, and parmoden killed while it appends; the next call takes it back and
#    appends the run once.
i=0
while [ "$i" -lt 300 ]; do mail_run 14; i=$((i + 1)); done | tee -a "$log" | record
size=$(wc -c <"$bulletin")
rm -f "$scratch/parmoden.pid"
run_event &
event=$!
tries=0
while [ "$(wc -c <"$bulletin")" -le "$((size + 4096))" ] && [ "$tries" -lt 5000 ]; do
  tries=$((tries + 1))
done
kill -KILL "$(cat "$scratch/parmoden.pid")" 2>/dev/null
wait "$event"
status=$?
[ "$status" -eq 137 ] || [ "$status" -eq 0 ] || fail "killed call: exit status $status"
expect_status 0 "the call after the kill"

# 7. Each exit status gets a line that is true for it: parmoden missing, not runnable, refusing a
#    count, ended by a signal it catches or killed; the directory missing. Stand-ins that end so
#    make each status at once; the bulletin is left as it is.
cat >"$scratch/ends-by-signal" <<'STANDIN'
#!/bin/sh
kill -"$SIGNAL" $$
STANDIN
chmod +x "$scratch/ends-by-signal"
: >"$scratch/not-runnable"
before=$(cksum <"$bulletin")
# Gives the event script's exit status with the environment given; its standard error goes to
# event.err.
event_with() {
  env PARMODEN_DIR="$bbs/mail" "$@" setsid --wait sh "$example/after-mail-run.sh" \
    </dev/null >/dev/null 2>"$scratch/event.err"
}
expect_said() {
  want=$1
  said=$2
  shift 2
  event_with "$@"
  status=$?
  [ "$status" -eq "$want" ] || fail "$*: exit status $status, expected $want"
  grep -qF "$said" "$scratch/event.err" || fail "$*: said $(cat "$scratch/event.err")"
}
expect_said 127 "was not found (status 127): set PARMODEN or the PATH; it never ran" \
  PARMODEN="$scratch/no-parmoden-here"
expect_said 126 "was found but cannot be run (status 126); it never ran" \
  PARMODEN="$scratch/not-runnable"
expect_said 2 "parmoden refused its options (status 2): see that PARMODEN_KEEP_RUNS (0)" \
  PARMODEN_KEEP_RUNS=0
expect_said 1 "cannot enter $scratch/nowhere, which should hold PARMODEN.CFG; parmoden never ran" \
  PARMODEN_DIR="$scratch/nowhere"
expect_said 143 "parmoden was ended by signal TERM (status 143): it took this run's lines back" \
  PARMODEN="$scratch/ends-by-signal" SIGNAL=TERM
expect_said 137 "parmoden was killed by signal KILL (status 137) while it ran: the bulletin may hold part of this run's lines, and a journal beside it, until the next call, which puts the bulletin back first" \
  PARMODEN="$scratch/ends-by-signal" SIGNAL=KILL
expect_said 139 "killed by signal SEGV (status 139)" PARMODEN="$scratch/ends-by-signal" SIGNAL=SEGV
grep -q 'the bulletin is as it was' "$scratch/event.err" &&
  fail "a killed run said the bulletin is as it was"
[ "$(cksum <"$bulletin")" = "$before" ] || fail "the stand-ins changed the bulletin"

# The bulletin holds what one run over all the mail runs gives from an empty bulletin, with as many
# runs kept as the script keeps.
plain=$scratch/plain
mkdir "$plain"
cp "$example/PARMODEN.CFG" "$plain/"
cp "$scratch/all.log" "$plain/toss.log"
(cd "$plain" && "$binary" --keep-runs 7 </dev/null >/dev/null 2>&1) || fail "the plain run failed"
cmp -s "$plain/bulletin.bbs" "$bulletin" || fail "the bulletin does not hold the last mail runs once"
[ "$(grep -c 'Started at' "$bulletin")" -eq 7 ] || fail "the bulletin does not keep 7 mail runs"
[ ! -e "$bulletin-journal" ] || fail "a journal was left beside the bulletin"
[ ! -e "$bulletin-new" ] || fail "a new bulletin was left beside the bulletin"

# logrotate rotates a bulletin past 64 KiB and leaves an empty one in its place.
rotated=$scratch/rotated
mkdir "$rotated"
sed "s|^/bbs/text/bullet5.bbs |$rotated/bulletin.bbs |" "$example/parmoden.logrotate" \
  >"$rotated/logrotate.conf"
head -c 70000 /dev/zero >"$rotated/bulletin.bbs"
# A user's PATH may lack /usr/sbin, where Debian keeps logrotate.
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
if ! "$logrotate" -s "$rotated/state" "$rotated/logrotate.conf" 2>"$rotated/logrotate.err"; then
  fail "logrotate: $(cat "$rotated/logrotate.err")"
fi
[ -f "$rotated/bulletin.bbs.1" ] && [ "$(wc -c <"$rotated/bulletin.bbs.1")" -eq 70000 ] ||
  fail "logrotate did not keep the old bulletin"
[ -f "$rotated/bulletin.bbs" ] && [ ! -s "$rotated/bulletin.bbs" ] ||
  fail "logrotate left no empty bulletin"

[ "$failures" -eq 0 ]

#!/bin/sh
# Runs the shipped event script with the built parmoden on copies of the example, through a good
# run and a failed one, and the shipped logrotate snippet on a bulletin past its size.
# Usage: event-script-test.sh EXAMPLE_DIR PARMODEN_BINARY
set -u
example=$(realpath "$1")
PARMODEN=$(realpath "$2")
export PARMODEN
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the event script in DIR; its standard error goes to DIR/event.err.
run_event() {
  PARMODEN_DIR=$1 setsid --wait sh "$example/after-mail-run.sh" </dev/null >/dev/null 2>"$1/event.err"
}

good=$scratch/good
cp -r "$example" "$good"
run_event "$good"
status=$?
[ "$status" -eq 0 ] || fail "good run: exit status $status, $(cat "$good/event.err")"
[ -s "$good/bulletin.bbs" ] || fail "good run: no bulletin"
[ ! -e "$good/toss.log" ] || fail "good run: the log was not moved aside"
cmp -s "$example/toss.log" "$good/toss.log.old" || fail "good run: toss.log.old is not the log"

# The bulletin's directory is missing (error 76): nothing is appended and the log stays.
failed=$scratch/failed
cp -r "$example" "$failed"
sed 's|^bulletin\.bbs|missing/bulletin.bbs|' "$example/PARMODEN.CFG" >"$failed/PARMODEN.CFG"
run_event "$failed"
status=$?
[ "$status" -eq 76 ] || fail "failed run: exit status $status, expected 76"
cmp -s "$example/toss.log" "$failed/toss.log" || fail "failed run: the log was not kept"
[ ! -e "$failed/toss.log.old" ] || fail "failed run: the log was moved aside"
grep -q 'toss.log is kept' "$failed/event.err" || fail "failed run: no word of the kept log"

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

#!/bin/sh
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# For the BBS event, after the toss/scan mail run: appends to the bulletin every line of the log
# that no earlier run has appended, all of the run's lines or none (parmoden --exactly-once), and
# then keeps only the bulletin's last mail runs and the text before its first run (parmoden
# --keep-runs), so that callers always see the last few days. The log named on line 1 of
# PARMODEN.CFG stays where it is: the mail program may go on appending to it or start a new one,
# and no line reaches the bulletin twice. A run that fails or is killed is taken back, and the next
# call appends its lines.
#
# Copy it, set the directory and the number of mail runs below (or PARMODEN_DIR and
# PARMODEN_KEEP_RUNS in the environment) and call it from the event after each mail run.
#
# Exit status, each said on standard error in a line of its own:
#   0          the bulletin holds every line of the log, once, and no more than its last mail runs
#   1          the directory cannot be entered; parmoden never ran
#   2          parmoden refused its options (PARMODEN_KEEP_RUNS is no count); it never ran
#   126        parmoden was found but cannot be run; it never ran
#   127        parmoden was not found (the PATH, or PARMODEN); it never ran
#   128 + N    parmoden was ended by signal N: by one it catches (TERM, HUP, QUIT...) it took the
#              run's lines back itself; killed (137, kill -9), it may have left part of them and a
#              journal beside the bulletin, and the next call puts the bulletin back from it first;
#              either way the next call appends these lines once, or only drops the older runs
#              when the signal came after the run's lines were kept
#   any other  parmoden's error number, its report on standard error: at position 1890 the run's
#              lines are in the bulletin and the next call drops the older runs once the cause
#              is mended (a bulletin with other hard links is never trimmed); at any other
#              position the bulletin is as it was before the call, and the next call appends the
#              same lines once the cause is mended

# The directory that holds PARMODEN.CFG.
dir=${PARMODEN_DIR:-/bbs/mail}
parmoden=${PARMODEN:-parmoden}
# How many mail runs the bulletin shows, the newest last: a week of nightly runs.
keep_runs=${PARMODEN_KEEP_RUNS:-7}

if ! cd "$dir"; then
  echo "cannot enter $dir, which should hold PARMODEN.CFG; parmoden never ran" >&2
  exit 1
fi
# parmoden's report is read on its way to standard error, for the position it names.
exec 3>&1
report=$("$parmoden" --exactly-once --keep-runs "$keep_runs" 2>&1 >&3 3>&-)
status=$?
exec 3>&-
[ -z "$report" ] || printf '%s\n' "$report" >&2
# To show the bulletin on the BBS's web page as well, remove the # of the next line.
# [ "$status" -eq 0 ] && atxcat --html -o /var/www/html/bulletin.html /bbs/text/bullet5.bbs
# What the status means for the bulletin, for whoever reads the event's log after a bad night.
if [ "$status" -eq 126 ]; then
  echo "$parmoden was found but cannot be run (status 126); it never ran, and the bulletin is as it was" >&2
elif [ "$status" -eq 127 ]; then
  echo "$parmoden was not found (status 127): set PARMODEN or the PATH; it never ran, and the bulletin is as it was" >&2
elif [ "$status" -gt 128 ]; then
  signal=$(kill -l "$status" 2>/dev/null || echo "$((status - 128))")
  case $signal in
  TERM | HUP | QUIT | USR1 | USR2 | ALRM | XCPU | VTALRM | PROF)
    echo "parmoden was ended by signal $signal (status $status): it took this run's lines back out of the bulletin before it ended (unless they were kept already; then only the older runs are still to drop), and the next call appends these lines once" >&2
    ;;
  *)
    echo "parmoden was killed by signal $signal (status $status) while it ran: the bulletin may hold part of this run's lines, and a journal beside it, until the next call, which puts the bulletin back first and then appends these lines once (or, if the kill came after the lines were kept, only drops the older runs)" >&2
    ;;
  esac
elif [ "$status" -eq 2 ]; then
  echo "parmoden refused its options (status 2): see that PARMODEN_KEEP_RUNS ($keep_runs) is a whole number from 1 up; it never ran, and the bulletin is as it was" >&2
elif [ "$status" -ne 0 ]; then
  case $report in
  *"pgm-ctr: 1890")
    echo "parmoden failed with status $status after appending these lines; the next call drops the older runs once the cause is mended" >&2
    ;;
  *)
    echo "parmoden failed with status $status; the bulletin is as it was, and the next call appends these lines" >&2
    ;;
  esac
fi
exit "$status"

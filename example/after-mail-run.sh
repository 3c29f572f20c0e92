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
# Exit status:
#   0          the bulletin holds every line of the log, once, and no more than its last mail runs
#   1          the directory cannot be entered; nothing was run
#   126, 127   parmoden cannot be run, or is not on the PATH; nothing was run
#   128 + N    parmoden was ended by signal N; the next call takes that run back first, or only
#              drops the older runs when the kill came after the run's lines were kept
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

cd "$dir" || exit 1
# parmoden's report is read on its way to standard error, for the position it names.
exec 3>&1
report=$("$parmoden" --exactly-once --keep-runs "$keep_runs" 2>&1 >&3 3>&-)
status=$?
exec 3>&-
[ -z "$report" ] || printf '%s\n' "$report" >&2
# To show the bulletin on the BBS's web page as well, remove the # of the next line.
# [ "$status" -eq 0 ] && atxcat --html -o /var/www/html/bulletin.html /bbs/text/bullet5.bbs
if [ "$status" -ne 0 ]; then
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

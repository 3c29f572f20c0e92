#!/bin/sh
# For the BBS event, after the toss/scan mail run: appends to the bulletin every line of the log
# that no earlier run has appended, all of the run's lines or none (parmoden --exactly-once). The
# log named on line 1 of PARMODEN.CFG stays where it is: the mail program may go on appending to
# it or start a new one, and no line reaches the bulletin twice. A run that fails or is killed is
# taken back, and the next call appends its lines.
#
# Copy it, set the directory below (or PARMODEN_DIR in the environment) and call it from the
# event after each mail run.
#
# Exit status:
#   0          the bulletin holds every line of the log, once
#   1          the directory cannot be entered; nothing was run
#   126, 127   parmoden cannot be run, or is not on the PATH; nothing was run
#   128 + N    parmoden was ended by signal N; the next call takes that run back first
#   any other  parmoden's error number: the bulletin is as it was before the call, and the next
#              call appends the same lines once the cause is mended

# The directory that holds PARMODEN.CFG.
dir=${PARMODEN_DIR:-/bbs/mail}
parmoden=${PARMODEN:-parmoden}

cd "$dir" || exit 1
"$parmoden" --exactly-once
status=$?
# [ "$status" -eq 0 ] && atxcat --html -o /var/www/html/bulletin.html /bbs/text/bullet5.bbs
if [ "$status" -ne 0 ]; then
  echo "parmoden failed with status $status; the bulletin is as it was, and the next call appends these lines" >&2
fi
exit "$status"

#!/bin/sh
# For the BBS event, after the toss/scan mail run: appends the run's log to the bulletin, then
# moves the log aside, so that the next mail run starts a new one and no log line reaches the
# bulletin twice. When parmoden fails, the log stays where it is and the next run reads it again.
#
# Copy it, set the two paths below (or PARMODEN_DIR and PARMODEN_LOG in the environment) and
# call it from the event. Its exit status is parmoden's: 0, or the error number.

# The directory that holds PARMODEN.CFG, and the log named on its first line.
dir=${PARMODEN_DIR:-/bbs/mail}
log=${PARMODEN_LOG:-toss.log}
parmoden=${PARMODEN:-parmoden}

cd "$dir" || exit 1
"$parmoden"
status=$?
if [ "$status" -eq 0 ]; then
  # The previous run's log is kept once, as $log.old.
  mv -f -- "$log" "$log.old" || exit 1
else
  # A run that failed part-way has already appended the lines before the failure: remove them
  # from the bulletin before the next run, or they appear twice.
  echo "parmoden failed with error $status; $log is kept for the next run" >&2
fi
exit "$status"

# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Sourced by the tests: a copy of the installed example in $bbs, the test's own directory.
set -eu
examples=/usr/share/doc/parmoden/examples
bbs=${AUTOPKGTEST_TMP:?run by autopkgtest}/bbs
if [ ! -f "$examples/PARMODEN.CFG" ]; then
  echo "skipped: $examples is not installed (dpkg's path-exclude leaves out /usr/share/doc)"
  exit 77
fi
rm -rf "$bbs"
mkdir "$bbs"
cp "$examples"/* "$bbs/"

# The installed parmoden in $bbs, in a session of its own, so that it has no terminal to clear.
parmoden() {
  (cd "$bbs" && setsid --wait /usr/bin/parmoden "$@" </dev/null)
}

fail() {
  echo "FAIL: $*"
  exit 1
}

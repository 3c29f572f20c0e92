#!/bin/sh
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Draws display files with ansilove's PCBoard reader and atxcat's ANSI files of them with its ANSI
# reader: the two pictures must match pixel for pixel. ansilove is a third-party renderer, so
# this checks atxcat against a reading of the codes that is not ours.
# Usage: render_test.sh ATXCAT EXAMPLE_BULLETIN WORK_DIRECTORY
set -eu
atxcat=$1
example=$2
work=$3

# ctest reports this exit status as a skip.
skipped=77
for tool in ansilove compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (Debian packages ansilove and imagemagick)"
    exit "$skipped"
  fi
done

rm -rf "$work"
mkdir -p "$work"
failures=0

fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

# ansilove's ANSI reader shows the blink attribute as a dark background unless told to use iCE
# colours; its PCBoard reader always shows a background of 8 to F bright.
draw_display_file() { ansilove -q -t pcb -o "$2" "$1" >/dev/null; }
draw_ansi_file() { ansilove -q -i -t ans -o "$2" "$1" >/dev/null; }

# compare prints the number of differing pixels on standard error.
same_pixels() {
  differing=$(compare -metric AE "$1" "$2" "$3" 2>&1) || true
  [ "$differing" = 0 ]
}

# The display file drawn as it is and atxcat's ANSI file of it drawn as ANSI must be one picture.
check_ansi_file() {
  name=$1
  display=$2
  "$atxcat" --ansi "$display" >"$work/$name.ans" || { fail "$name: atxcat --ansi failed"; return; }
  draw_display_file "$display" "$work/$name-display.png" || { fail "$name: ansilove refused it"; return; }
  draw_ansi_file "$work/$name.ans" "$work/$name-ansi.png"
  if same_pixels "$work/$name-display.png" "$work/$name-ansi.png" "$work/$name-difference.png"; then
    echo "ok: $name renders pixel for pixel alike"
  else
    fail "$name: $differing pixels differ, see $work/$name-difference.png"
  fi
}

repeat() {
  count=0
  while [ "$count" -lt "$2" ]; do
    printf "$1"
    count=$((count + 1))
  done
}

# Every code from @X01 to @XFE, each followed by the four shades from light to full block, in a
# double-lined frame, then single box lines and plain text. @X00 and @XFF stand only where another
# code follows at once: with text behind them the two readings part (see the corners below).
write_colour_fixture() {
  printf '@X07\311'
  repeat '\315' 64
  printf '\273\r\n'
  for background in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do
    printf '@X07\272'
    for foreground in 0 1 2 3 4 5 6 7 8 9 A B C D E F; do
      printf '@X%s%s' "$background" "$foreground"
      case "$background$foreground" in 00 | FF) printf '@X07' ;; esac
      printf '\260\261\262\333'
    done
    printf '@X07\272\r\n'
  done
  printf '\310'
  repeat '\315' 64
  printf '\274\r\n'
  printf '@X1E\332\304\302\304\277 \303\304\305\304\264 \300\304\301\304\331 @X4F Quillex 1996 @X07\r\n'
}

check_ansi_file example-bulletin "$example"
write_colour_fixture >"$work/colour-fixture.bbs"
check_ansi_file colour-fixture "$work/colour-fixture.bbs"

# Where ansilove's PCBoard reader departs from a strict BBS. atxcat keeps to the strict reading;
# each case states what ansilove draws instead, as an ANSI text drawn alike, so that the record
# stays true to the ansilove installed.
check_ansilove_reading() {
  name=$1
  printf "$2" >"$work/$name.bbs"
  printf "$3" >"$work/$name-ansilove.ans"
  if ! draw_display_file "$work/$name.bbs" "$work/$name-display.png"; then
    fail "corner $name: ansilove refused it"
    return
  fi
  draw_ansi_file "$work/$name-ansilove.ans" "$work/$name-ansilove.png"
  if same_pixels "$work/$name-display.png" "$work/$name-ansilove.png" /dev/null; then
    echo "ok: corner $name: ansilove draws it as recorded"
  else
    fail "corner $name: ansilove no longer draws it as recorded; update the test and HACKING.md"
  fi
}

# A strict BBS: @X00 saves the colour, @XFF restores it (light grey when none was saved), so
# "more" is yellow on blue. ansilove: black on black, then bright white on bright white.
check_ansilove_reading save-and-restore '@X1E@X00@X0Ctext@XFFmore' \
  '\033[0;1;33;44m\033[0;30;40m\033[0;1;31;40mtext\033[0;1;5;37;47mmore'
check_ansilove_reading restore-without-save '@XFFtext' '\033[0;1;5;37;47mtext'
# A strict BBS shows an "@" that starts no code; ansilove drops it.
check_ansilove_reading lone-at-sign 'user@host' 'userhost'
check_ansilove_reading lower-case-x '@x0Etext' 'x0Etext'
check_ansilove_reading code-cut-off-at-the-end 'text@X1' 'textX1'
# A strict BBS shows a code with a digit that is no hexadecimal digit as text; ansilove takes
# any byte below "G" for one, a space or a punctuation mark as black.
check_ansilove_reading space-for-a-digit '@X 1text' '\033[0;34;40mtext'
# ansilove clears the picture on @CLS@, which is no colour code; atxcat shows it as text.
check_ansilove_reading clear-screen 'gone@CLS@kept' 'kept'

# A strict BBS shows a code with a lower-case digit, or a letter after F, as text; ansilove
# refuses to draw the whole file.
for code in @X0a @X1e @XG0 @X0z; do
  printf 'text%stext' "$code" >"$work/refused.bbs"
  if draw_display_file "$work/refused.bbs" "$work/refused.png" 2>/dev/null; then
    fail "corner $code: ansilove draws it now; update the test and HACKING.md"
  else
    echo "ok: corner $code: ansilove refuses the file, as recorded"
  fi
done

[ "$failures" -eq 0 ]

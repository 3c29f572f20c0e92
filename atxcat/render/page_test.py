#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Opens atxcat's web pages in a real browser and holds them against a renderer we did not write.

Usage: page_test.py CHECK ATXCAT EXAMPLE_BULLETIN WORK_DIRECTORY

CHECK is one of:
  colours  headless Chromium's screenshot of each page and ansilove's picture of the same display
           file have the same background and glyph colour in every character cell;
  text     the text that Chromium reads from each page (document.body.innerText) is what
           atxcat --plain writes, line for line, and for the console fixture the screen it draws;
  narrow   in a window as narrow as a phone the page scrolls sideways: every row keeps its
           columns, pixel for pixel;
  valid    tidy finds no error and no warning in the pages.

How the cells are found: the page's style sets its font to 8 by 16 pixels a cell (a 0.6 em font a
hair under 8 pixels wide, whose backgrounds the browser snaps to whole pixels) and puts the screen
8 pixels from the left and 16 from the top, so cell (row, column) starts at pixel
(8 + 8 * column, 16 + 16 * row), as ansilove's cell starts at (8 * column, 16 * row). The glyphs'
shapes differ (a browser font against ansilove's bitmap font), so colours are compared per cell,
never pixels: the background at the cell's top right pixel, which no glyph but the shades and
blocks covers, and the glyph's colour as the most frequent other colour in the cell; for shades and
blocks, the set of colours that cover an eighth of the cell or more. The browser draws the text
without antialiasing here (a fontconfig file of the test's own), so every glyph pixel has the
glyph's colour.

ansilove's PCBoard reader (-t pcb) draws the example and the colour fixture as they are. It shows
the console's escape sequences as text, so the console fixture is drawn from atxcat --ansi's file
of it by the ANSI reader with iCE colours (-i -t ans), which the render test proves draws like the
PCBoard reader.

Exits with 77, which ctest counts as a skip, when a tool is missing.
"""

import collections
import html.parser
import os
import pathlib
import shutil
import subprocess
import sys

SKIPPED = 77
COLUMNS = 80
CELL_WIDTH = 8
CELL_HEIGHT = 16
PAGE_LEFT = 8
PAGE_TOP = 16

# The 16 PC colours as ansilove draws them.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
COLOUR_OF_PIXEL = {rgb: index for index, rgb in enumerate(PALETTE)}

BLANKS = " \u00a0"
SHADES_AND_BLOCKS = "░▒▓█▄▌▐▀"

FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
"""

# Reads the page in a frame and leaves its text in the wrapper's DOM, for --dump-dom to print.
TEXT_READER = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>text reader</title><script>
window.addEventListener('load', () => {
  const text = document.getElementById('page').contentDocument.body.innerText;
  const out = document.createElement('textarea');
  out.id = 'text';
  out.textContent = text;
  document.body.appendChild(out);
});
</script></head><body><iframe id="page" src="PAGE"></iframe></body></html>
"""


class Failures:
    def __init__(self):
        self.count = 0

    def fail(self, message):
        print("FAILED: " + message)
        self.count += 1


def repeat(piece, count):
    return piece * count


def colour_fixture():
    """Every code from @X01 to @XFE in a double-lined frame, each with a letter, a box line and the
    shades and blocks; box lines; every glyph of the code page, control bytes too; a line longer
    than 80 columns and one of exactly 80. No @X00 or @XFF stands before text: a strict BBS and
    ansilove read those two apart (the render test records how), and the console fixture has the
    two colours they stand for."""
    out = bytearray(b"@X07\xc9" + repeat(b"\xcd", 64) + b"\xbb\r\n")
    digits = b"0123456789ABCDEF"
    for glyphs in (b"A\xb0\xb1\xb2", b"\xdb\xdc\xdf\xc5"):
        for background in digits:
            out += b"@X07\xba"
            for foreground in digits:
                code = bytes([background, foreground])
                out += b"@X" + (b"07" if code in (b"00", b"FF") else code) + glyphs
            out += b"@X07\xba\r\n"
    out += b"\xc8" + repeat(b"\xcd", 64) + b"\xbc\r\n"
    out += b"@X1E\xda\xc4\xc2\xc4\xbf \xc3\xc4\xc5\xc4\xb4 \xc0\xc4\xc1\xc4\xd9 "
    out += b"@X4F Quillex 1996 @X07\xdd\xde\r\n"
    # Control bytes other than the cursor's own, which the page and ansilove move differently.
    controls = bytes(b for b in range(0x20) if b not in b"\x08\x09\x0a\x0d\x1a\x1b")
    out += b"@X0E" + controls + b"\x7f@X07\r\n"
    for start in (0x20, 0x80):
        out += b"@X3F" + bytes(b for b in range(start, start + 0x60) if b != 0x40)[:64] + b"\r\n"
    out += b"@X07" + bytes(range(0xA0, 0x100)) + b"\r\n"
    out += b"@X2F" + repeat(b"Wrap", 19) + b"@X5E" + repeat(b"ped!", 6) + b"@X07 tail\r\n"
    out += b"@X71" + repeat(b"80", 40) + b"@X07\r\nafter\r\n"
    return bytes(out)


# The console fixture: the two colours no @X code gives, the console's attributes, cursor
# movement, save and restore, and a clear; no more rows than the screen's 25, where the page's
# screen and ansilove's picture are one.
def console_fixture():
    esc = b"\x1b["
    out = bytearray(b"gone\r\n" + esc + b"44mgone too" + esc + b"0m" + esc + b"2J")
    out += esc + b"0;30;40mblack on black" + esc + b"0m " + esc + b"1;5;37;47mwhite on white"
    out += esc + b"0m\r\n"
    out += esc + b"1;31mbold red " + esc + b"5;44mblink blue " + esc + b"0;7mreverse"
    out += esc + b"0m " + esc + b"1;7;33;41mbold reversed" + esc + b"0m\r\n"
    out += b"@X1E" + esc + b"32mgreen on blue" + esc + b"0m @X4Fcode " + esc + b"5mblink\r\n"
    out += b"@X07" + esc + b"6;10H@X2F+--------+" + esc + b"B" + esc + b"10D|" + esc + b"8C|"
    out += esc + b"B" + esc + b"10D+--------+"
    out += esc + b"7;12H@X1Cinside" + esc + b"s" + esc + b"1;40H@X0Atop right" + esc + b"u"
    out += b"@X1B!" + esc + b"3A" + esc + b"3Dup" + esc + b"9;1f@X07"
    out += b"line nine" + esc + b"5Dten?" + esc + b"5CX\r\n"
    return bytes(out)


CONSOLE_SCREEN = [
    "black on black white on white          top right",
    "bold red blink blue reverse bold reversed",
    "green on blue code blink",
    "               up",
    "",
    "         +--------+",
    "         | inside!|",
    "         +--------+",
    "lineten?e    X",
]


class Tools:
    def __init__(self, atxcat, work):
        self.atxcat = atxcat
        self.work = work
        (work / "fonts.conf").write_text(FONTCONFIG)

    def run(self, *arguments, stdin=None):
        return subprocess.run(arguments, input=stdin, capture_output=True, check=True).stdout

    def chromium(self, name, *arguments):
        environment = dict(os.environ, FONTCONFIG_FILE=str(self.work / "fonts.conf"),
                           HOME=str(self.work))
        return subprocess.run(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
             "--user-data-dir=" + str(self.work / ("profile-" + name)), *arguments],
            env=environment, capture_output=True, check=True, timeout=120).stdout

    def page(self, name, display, *options):
        (self.work / (name + ".bbs")).write_bytes(display)
        path = self.work / (name + ".html")
        self.run(self.atxcat, "--html", *options, "-o", str(path), str(self.work / (name + ".bbs")))
        return path

    def screenshot(self, name, page, width, height):
        path = self.work / (name + "-page.png")
        self.chromium(name, "--screenshot=" + str(path), "--window-size=%d,%d" % (width, height),
                      page.as_uri())
        return read_picture(path)

    def inner_text(self, name, page):
        reader = self.work / (name + "-reader.html")
        reader.write_text(TEXT_READER.replace("PAGE", page.name))
        dom = self.chromium(name + "-text", "--allow-file-access-from-files", "--dump-dom",
                            reader.as_uri()).decode()
        return textarea_text(dom)

    def ansilove_picture(self, name, display):
        source = self.work / (name + ".bbs")
        picture = self.work / (name + "-ansilove.png")
        if b"\x1b" in display:
            ansi = self.work / (name + ".ans")
            ansi.write_bytes(self.run(self.atxcat, "--ansi", str(source)))
            self.run("ansilove", "-q", "-i", "-t", "ans", "-o", str(picture), str(ansi))
        else:
            self.run("ansilove", "-q", "-t", "pcb", "-o", str(picture), str(source))
        return read_picture(picture)

    def plain_lines(self, name):
        plain = self.run(self.atxcat, "--plain", str(self.work / (name + ".bbs"))).decode()
        return lines_of(plain.replace("\r\n", "\n"))


class Picture:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels

    def colour_at(self, x, y):
        at = (y * self.width + x) * 3
        return COLOUR_OF_PIXEL.get(tuple(self.pixels[at:at + 3]))

    def colour_counts(self, left, top):
        counts = collections.Counter()
        for y in range(top, top + CELL_HEIGHT):
            for x in range(left, left + CELL_WIDTH):
                counts[self.colour_at(x, y)] += 1
        return counts


def read_picture(path):
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True,
                          check=True, text=True).stdout.split()
    pixels = subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", str(path), "-"],
                            capture_output=True, check=True).stdout
    return Picture(int(size[0]), int(size[1]), pixels)


class TextareaReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.inside = False
        self.text = None

    def handle_starttag(self, tag, attributes):
        if tag == "textarea":
            self.inside = True
            self.text = ""

    def handle_endtag(self, tag):
        if tag == "textarea":
            self.inside = False

    def handle_data(self, data):
        if self.inside:
            self.text += data


def textarea_text(dom):
    reader = TextareaReader()
    reader.feed(dom)
    if reader.text is None:
        raise RuntimeError("the text reader found no page text")
    return reader.text


def lines_of(text):
    lines = text.split("\n")
    while lines and lines[-1] == "":
        lines.pop()
    return lines


def screen_rows(lines):
    """The rows of an 80-column screen that shows the lines: a longer line wraps, and a line of a
    multiple of 80 is followed by an empty row, since the PC's cursor moves on at the last column."""
    rows = []
    for line in lines:
        rows += [line[at:at + COLUMNS] for at in range(0, len(line), COLUMNS)]
        if len(line) % COLUMNS == 0:
            rows.append("")
    return rows


def describe_cell(picture, left, top, character):
    counts = picture.colour_counts(left, top)
    if character in SHADES_AND_BLOCKS:
        return ("colours", sorted(c for c, n in counts.items() if n * 8 >= CELL_WIDTH * CELL_HEIGHT))
    background = picture.colour_at(left + CELL_WIDTH - 1, top)
    if character in BLANKS:
        return ("background", background)
    others = [(n, c) for c, n in counts.items() if c != background]
    glyph = max(others)[1] if others else background
    return ("background and glyph", background, glyph)


def compare_cells(name, page, reference, rows, failures):
    if reference.height != len(rows) * CELL_HEIGHT:
        failures.fail("%s: ansilove draws %d rows, the screen has %d" %
                      (name, reference.height // CELL_HEIGHT, len(rows)))
    differing = 0
    for row, text in enumerate(rows):
        for column in range(COLUMNS):
            character = text[column] if column < len(text) else " "
            expected = describe_cell(reference, column * CELL_WIDTH, row * CELL_HEIGHT, character)
            seen = describe_cell(page, PAGE_LEFT + column * CELL_WIDTH,
                                 PAGE_TOP + row * CELL_HEIGHT, character)
            if seen != expected:
                differing += 1
                if differing <= 10:
                    failures.fail("%s: cell %d,%d %r: ansilove %s, browser %s" %
                                  (name, row + 1, column + 1, character, expected, seen))
    below = PAGE_TOP + len(rows) * CELL_HEIGHT
    stray = [(x, y) for y in range(below, page.height) for x in range(page.width)
             if page.colour_at(x, y) != 0]
    stray += [(x, y) for y in range(page.height) for x in range(PAGE_LEFT + 640, page.width)
              if page.colour_at(x, y) != 0]
    if stray:
        failures.fail("%s: the page shows something outside the screen, at %s" % (name, stray[0]))
    if differing == 0 and not stray:
        print("ok: %s: %d cells alike in colour" % (name, len(rows) * COLUMNS))
    elif differing > 10:
        failures.fail("%s: %d cells differ in all" % (name, differing))


def fixtures(example):
    return [("example-bulletin", example.read_bytes(), None),
            ("colour-fixture", colour_fixture(), None),
            ("console-fixture", console_fixture(), CONSOLE_SCREEN)]


def check_colours(tools, example, failures):
    for name, display, screen in fixtures(example):
        page = tools.page(name, display)
        rows = screen if screen is not None else screen_rows(tools.plain_lines(name))
        reference = tools.ansilove_picture(name, display)
        shot = tools.screenshot(name, page, PAGE_LEFT + 640 + 40,
                                PAGE_TOP + (len(rows) + 4) * CELL_HEIGHT)
        compare_cells(name, shot, reference, rows, failures)


def check_text(tools, example, failures):
    for name, display, screen in fixtures(example):
        page = tools.page(name, display)
        expected = screen if screen is not None else tools.plain_lines(name)
        seen = lines_of(tools.inner_text(name, page))
        if seen == expected:
            print("ok: %s: the page's text is the screen's, %d lines" % (name, len(seen)))
            continue
        for number, (want, got) in enumerate(zip(expected, seen), 1):
            if want != got:
                failures.fail("%s: line %d is %r, expected %r" % (name, number, got, want))
                break
        else:
            failures.fail("%s: %d lines, expected %d" % (name, len(seen), len(expected)))


def check_narrow(tools, example, failures):
    phone_width = 360
    for name, display, screen in fixtures(example):
        page = tools.page(name, display)
        rows = len(screen) if screen is not None else len(screen_rows(tools.plain_lines(name)))
        height = PAGE_TOP + (rows + 4) * CELL_HEIGHT
        wide = tools.screenshot(name + "-wide", page, PAGE_LEFT + 640 + 40, height)
        narrow = tools.screenshot(name + "-narrow", page, phone_width, height)
        differing = [(x, y) for y in range(height) for x in range(phone_width)
                     if wide.colour_at(x, y) != narrow.colour_at(x, y)]
        if differing:
            failures.fail("%s: at %d pixels wide the page differs from a wide window's, first at %s"
                          % (name, phone_width, differing[0]))
        else:
            print("ok: %s: at %d pixels wide every row keeps its columns" % (name, phone_width))


def check_valid(tools, example, failures):
    hostile = ("hostile", b"<b>&amp;\"'\x1b]0;x\x07\x00\xff</b>", None)
    for name, display, _ in fixtures(example) + [hostile]:
        title = ["--title", b"<title>&\"'\x01\xff"] if name == "hostile" else []
        page = tools.page(name, display, *title)
        result = subprocess.run(["tidy", "-quiet", "-errors", str(page)], capture_output=True,
                                text=True)
        if result.returncode != 0 or result.stderr:
            failures.fail("%s: tidy says (status %d):\n%s" % (name, result.returncode, result.stderr))
        else:
            print("ok: %s: tidy finds nothing to say" % name)


CHECKS = {
    "colours": (check_colours, ["chromium", "ansilove", "stream", "identify"]),
    "text": (check_text, ["chromium"]),
    "narrow": (check_narrow, ["chromium", "stream", "identify"]),
    "valid": (check_valid, ["tidy"]),
}


def main():
    check, atxcat, example, work = sys.argv[1:]
    run_check, tools_needed = CHECKS[check]
    for tool in tools_needed:
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (Debian packages chromium, ansilove, imagemagick,"
                  " tidy)" % tool)
            return SKIPPED
    work = pathlib.Path(work) / check
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = Failures()
    run_check(Tools(atxcat, work), pathlib.Path(example), failures)
    return 1 if failures.count else 0


if __name__ == "__main__":
    sys.exit(main())

# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Generates realistic toss/scan activity logs for the benchmark.

A log is a sequence of mail runs: a separator, the start line, and, when mail came in, a separator,
the summary title, the column heading and one row per conference, then a separator and the end
line. Conference lists are long (up to 800 rows), a few rows are indented, a few lines carry long
remarks or packet dumps. A log of 1 MiB or more begins with one line close to the longest a line may
be, so that logs of every such size hold the same longest line. A smaller log is what one mail run
leaves, the log a sysop really has: the same first runs as the larger logs, without the long line,
each run's conference list cut so that the log stays within its size.
"""

import datetime
import random

LONGEST_LINE = 32000
# Below this size the long opening line would be most of the log.
LONGEST_LINE_FROM = 1 << 20
SEPARATOR = "*" * 79
HEADING = f"{'Conference':<42}Imported  Exported  Dupes"

_TOPICS = [
    "Netmail", "Local Sysop Chat", "C++ Echo", "Amateur Radio", "BBS Doors and Games",
    "Linux Support", "Retro Computing", "Ham Swap and Shop", "Weather Watch", "Sysop Lounge",
    "Programmers Corner", "Trading Post", "Modem Talk", "Pascal Echo", "Assembly Language",
    "Science Fiction", "Genealogy", "Chess by Mail", "Astronomy", "Home Brewing", "Fishing",
    "Gardening", "Model Railways", "Movie Reviews", "Music Makers", "Photography", "Politics",
    "Religion Debate", "Sports Talk", "Stamp Collectors", "Trivia Night", "Vintage Cars",
    "Writers Workshop", "Cooking", "Pets", "Travel", "Jokes", "Cryptography", "Hardware Help",
    "Software Swap", "Networking", "Unix Wizards", "OS/2 Users", "Desktop Publishing",
]
_QUALIFIERS = ["", "", "", " International", " Regional", " Help", " Chat", " Announcements",
               " Files", " Q and A", " (moderated)", " Archive", " Beginners", " Advanced"]
_NETWORKS = ["", "", "FidoNet ", "Zone 2 ", "RegionNet ", "CityLink ", "StateNet ", "HobbyNet "]


def _conference_names(rng, count):
    names = set()
    while len(names) < count:
        name = rng.choice(_NETWORKS) + rng.choice(_TOPICS) + rng.choice(_QUALIFIERS)
        if rng.random() < 0.2:
            name += f" {rng.randint(1, 99)}"
        names.add(name[:40])
    return sorted(names)


def _count(rng, most):
    return rng.choices([0, rng.randint(1, 9), rng.randint(10, most)], [3, 4, 3])[0]


def _row(rng, name):
    line = f"{name:<42}{_count(rng, 9999):<10}{_count(rng, 999):<10}{_count(rng, 99)}"
    if rng.random() < 0.02:
        line = " " * rng.randint(1, 3) + line
    return line


def _remark(rng, length):
    words = []
    size = 0
    while size < length:
        word = rng.choice(_TOPICS).lower()
        words.append(word)
        size += len(word) + 1
    return " ".join(words)[:length]


def _packet_dump(rng, length):
    prefix = f"  Bad packet {rng.randint(0, 0xFFFFFFF):08X}.PKT from 1:{rng.randint(1, 999)}" \
             f"/{rng.randint(1, 999)} skipped: "
    hexdigits = "".join(rng.choices("0123456789ABCDEF ", k=max(0, length - len(prefix))))
    return prefix + hexdigits


def _long_line(rng, names):
    length = rng.randint(200, 4000)
    if rng.random() < 0.5:
        return _packet_dump(rng, length)
    return f"{_row(rng, rng.choice(names))}   ; {_remark(rng, length)}"


def _clock(moment):
    return moment.strftime("%H:%M:%S"), moment.strftime("%m-%d-%y")


def _mail_run(rng, names, start):
    lines = [SEPARATOR]
    time, date = _clock(start)
    lines.append(f"Quillex Started at {time} on {date}")
    if rng.random() < 0.9:
        lines += [SEPARATOR, "Toss/Scan Summary:", HEADING]
        size = rng.choices([rng.randint(20, 60), rng.randint(60, 250), rng.randint(250, 800)],
                           [3, 5, 2])[0]
        for name in rng.sample(names, min(size, len(names))):
            lines.append(_long_line(rng, names) if rng.random() < 0.007 else _row(rng, name))
    lines.append(SEPARATOR)
    time, date = _clock(start + datetime.timedelta(seconds=rng.randint(30, 1800)))
    lines.append(f"Quillex Ended at {time} on {date}")
    return lines


def _text(lines):
    return "\r\n".join(lines) + "\r\n"


def _fitted(lines, most_bytes):
    """The mail run without as many of its last conference rows as it takes to fit most_bytes."""
    if HEADING not in lines:
        return lines
    first_row = lines.index(HEADING) + 1
    rows_end = len(lines) - 2
    size = len(_text(lines))
    while size > most_bytes and rows_end > first_row:
        rows_end -= 1
        size -= len(lines[rows_end]) + 2
    return lines[:rows_end] + lines[-2:]


def write_log(path, target_bytes, seed=1996):
    """Writes mail runs until the log holds target_bytes; returns (bytes, lines).

    From LONGEST_LINE_FROM on, whole runs until the log holds at least target_bytes; below it, runs
    cut to fit, as long as another one fits at all, so that the log holds at most target_bytes
    (or the first run without its conference rows, should even that be larger).
    """
    rng = random.Random(seed)
    names = _conference_names(rng, 800)
    moment = datetime.datetime(1996, 3, 14, 21, 5, 33)
    written = 0
    line_count = 0
    small = target_bytes < LONGEST_LINE_FROM
    with open(path, "wb") as log:
        # Made for small logs too, so that their runs are the first runs of the larger logs.
        first = _packet_dump(rng, LONGEST_LINE) + "\r\n"
        if not small:
            log.write(first.encode("latin-1"))
            written += len(first)
            line_count += 1
        while written < target_bytes:
            lines = _mail_run(rng, names, moment)
            if small:
                lines = _fitted(lines, target_bytes - written)
                if written > 0 and written + len(_text(lines)) > target_bytes:
                    break
            text = _text(lines)
            log.write(text.encode("latin-1"))
            written += len(text)
            line_count += len(lines)
            moment += datetime.timedelta(minutes=rng.randint(120, 480))
    return written, line_count

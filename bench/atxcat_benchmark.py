#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Measures atxcat's modes against iconv -f CP437 -t UTF-8 on bulletins that parmoden wrote.

iconv turns the PC's characters into UTF-8 as atxcat does, with no colour codes, console sequences
or screen to read, so it is the floor of what showing a bulletin can cost. Builds the Release
binaries in build-bench, has parmoden write bulletins of about 1 and 64 MiB from generated logs
in a temporary directory, runs iconv and atxcat's terminal view, --ansi and --html on each in
rounds, each once a round, forward and backward in turn, with the peak memory of every run;
checks with cmp that atxcat --plain and iconv write the same bytes for the bulletin without its
codes (its bytes are then printable ASCII and line ends, which both show as they are); counts
instructions per byte with callgrind on the smallest bulletin; and prints the figures. With
--record they go to bench/RESULTS.md, in its section "### atxcat against iconv".
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

import run_benchmark
import toss_log
from run_benchmark import ROOT, fail, human, in_turn, ratio_cell, require

BUILD = os.path.join(ROOT, "build-bench")
PARMODEN = os.path.join(BUILD, "parmoden")
ATXCAT = os.path.join(BUILD, "atxcat", "atxcat")
MEASURE = os.path.join(BUILD, "bench", "parmoden_measure")
# How much larger the bulletin is than the log it was written from, about.
BULLETIN_PER_LOG_BYTE = 1.12
# atxcat's modes and the goal of each: its wall time at most this many times iconv's.
MODES = {"terminal": ([], 2.0), "--ansi": (["--ansi"], 2.0), "--html": (["--html"], 3.0)}
PEER = "iconv"
TARGET_MEMORY_GROWTH_KIB = 64
MOST_ROUNDS = 101
SECTION = "### atxcat against iconv"
CODE = re.compile(rb"@X[0-9A-F]{2}")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DPARMODEN_TESTS=OFF", "-DPARMODEN_BENCH=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", BUILD, "-j2", "parmoden", "atxcat", "parmoden_measure"],
                   check=True, stdout=subprocess.DEVNULL)


def write_bulletin(directory, size):
    """A bulletin that parmoden wrote from a generated log, cut at the last line end within size;
    gives its path and its number of bytes."""
    run_benchmark.write_config(directory)
    toss_log.write_log(os.path.join(directory, "toss.log"), int(size / BULLETIN_PER_LOG_BYTE) + 4096)
    run_benchmark.run_checked([PARMODEN], directory)
    path = os.path.join(directory, "bulletin.bbs")
    with open(path, "rb") as bulletin:
        text = bulletin.read()
    cut = text.rfind(b"\r\n", 0, size) + 2
    with open(path, "wb") as bulletin:
        bulletin.write(text[:cut])
    os.remove(os.path.join(directory, "toss.log"))
    return path, cut


def commands(bulletin):
    peer = [shutil.which("iconv"), "-f", "CP437", "-t", "UTF-8", bulletin]
    return {PEER: peer, **{mode: [ATXCAT] + options + [bulletin]
                          for mode, (options, _) in MODES.items()}}


def run_measured(command, directory):
    """One run, its output thrown away: wall, user and system seconds and peak memory in KiB."""
    wall, user, system, peak, status = run_benchmark.run_checked(
        [MEASURE] + command, directory).split()
    if status != "0":
        fail(f"{' '.join(command)} ended with status {status}")
    return {"wall": float(wall), "user": float(user), "sys": float(system), "peak": int(peak)}


def rounds_for(programs, directory, seconds, fewest):
    took = sum(run_measured(command, directory)["wall"] for command in programs.values())
    return max(fewest, min(MOST_ROUNDS, int(seconds / max(took, 1e-6))))


def measure(programs, directory, rounds):
    """Every program once a round, in turn forward and backward, so that a slow moment of the
    machine weighs on all of them alike; a ratio is the median of the rounds' ratios."""
    runs = {name: [] for name in programs}
    for turn in range(rounds):
        for name in in_turn(programs, turn):
            runs[name].append(run_measured(programs[name], directory))
    medians = {name: {key: statistics.median(run[key] for run in measured)
                      for key in ("wall", "user", "sys", "peak")}
               for name, measured in runs.items()}
    ratios = {mode: {key: run_benchmark.paired_ratio(runs[mode], runs[PEER], key)
                     for key in ("wall", "user")} for mode in MODES}
    return {"runs": medians, "ratios": ratios, "rounds": rounds}


def same_bytes_without_codes(bulletin, directory):
    """Whether atxcat --plain and iconv write the same bytes for the bulletin without its codes."""
    with open(bulletin, "rb") as text:
        plain = CODE.sub(b"", text.read())
    path = os.path.join(directory, "without-codes.bbs")
    with open(path, "wb") as text:
        text.write(plain)
    outputs = []
    for command in ([ATXCAT, "--plain", path], commands(path)[PEER]):
        output = os.path.join(directory, f"{os.path.basename(command[0])}.out")
        with open(output, "wb") as out:
            subprocess.run(command, stdout=out, check=True)
        outputs.append(output)
    same = subprocess.run(["cmp", "-s"] + outputs).returncode == 0
    for output in outputs + [path]:
        os.remove(output)
    return same


def instructions(command, directory):
    profile = os.path.join(directory, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}"] + command,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(profile) as lines:
        total = next(int(line.split()[1]) for line in lines if line.startswith("summary:"))
    os.remove(profile)
    return total


def runs_table(sizes, measured):
    rows = ["| bulletin | program | rounds | wall s | user s | sys s | peak KiB | MB/s |",
            "|---|---|---|---|---|---|---|---|"]
    for size in sizes:
        figures = measured[size]
        for name, run in figures["runs"].items():
            rows.append(f"| {human(figures['bytes'])} | {name} | {figures['rounds']} "
                        f"| {run['wall']:.4f} | {run['user']:.4f} | {run['sys']:.4f} "
                        f"| {run['peak']:.0f} | {figures['bytes'] / run['wall'] / 1e6:.1f} |")
    return "\n".join(rows) + "\n"


def ratios_table(sizes, measured):
    rows = [f"| bulletin | mode | n | wall / {PEER}'s | user / {PEER}'s | goal (wall) |",
            "|---|---|---|---|---|---|"]
    for size in sizes:
        figures = measured[size]
        for mode, (_, goal) in MODES.items():
            ratios = figures["ratios"][mode]
            rows.append(f"| {human(figures['bytes'])} | {mode} | {figures['rounds']} "
                        f"| {ratio_cell(ratios['wall'])} | {ratio_cell(ratios['user'])} "
                        f"| at most {goal:g} |")
    return "\n".join(rows) + "\n"


def profile_table(profiles, size_bytes):
    rows = ["| program | instructions | per bulletin byte |", "|---|---|---|"]
    for name, total in profiles.items():
        rows.append(f"| {name} | {total:,} | {total / size_bytes:.1f} |")
    return "\n".join(rows) + "\n"


def targets(sizes, measured, same):
    largest, smallest = measured[sizes[-1]], measured[sizes[0]]
    met = run_benchmark.met
    lines = []
    for mode, (_, goal) in MODES.items():
        wall = largest["ratios"][mode]["wall"]
        lines.append(f"- {mode}: wall time at most {goal:g} × {PEER}'s on the "
                     f"{human(largest['bytes'])} bulletin: {ratio_cell(wall)}, n {wall['n']} "
                     f"({met(wall['median'] <= goal)})")
    for mode in MODES:
        growth = largest["runs"][mode]["peak"] - smallest["runs"][mode]["peak"]
        lines.append(f"- {mode}: peak memory on the {human(largest['bytes'])} bulletin within "
                     f"{TARGET_MEMORY_GROWTH_KIB} KiB of the {human(smallest['bytes'])} "
                     f"bulletin's: {growth:+.0f} KiB ({met(growth <= TARGET_MEMORY_GROWTH_KIB)})")
    lines.append(f"- atxcat --plain and {PEER} write the same bytes for the "
                 f"{human(largest['bytes'])} bulletin without its codes (cmp): "
                 f"{'yes' if same else 'no'} ({met(same)})")
    return "\n".join(lines) + "\n"


def report(args, sizes, measured, same, profiles):
    about = run_benchmark.machine()
    smallest = measured[sizes[0]]["bytes"]
    parts = [
        f"{SECTION}\n",
        f"Written by `python3 bench/atxcat_benchmark.py --record`, which rewrites this section "
        f"alone. Machine: {about['nproc']} processors, {about['cpu']}, Linux {about['kernel']}; "
        f"{about['date']}. Release build. The bulletins are parmoden's, from generated logs; each "
        f"is run by `{PEER} -f CP437 -t UTF-8` and by atxcat's terminal view, `--ansi` and "
        f"`--html`, with standard output on /dev/null, in rounds, each once a round, forward and "
        f"backward in turn, for about {args.seconds:g} s or at least {args.repeat} rounds. A "
        f"ratio is the median of the rounds' ratios to {PEER}'s run of the same round, with the "
        f"least and the most of them beside it; times and peaks are medians. {PEER} maps the "
        f"whole file, so its peak grows with the file; atxcat reads it in pieces.\n",
        runs_table(sizes, measured),
        ratios_table(sizes, measured),
    ]
    if profiles:
        parts += [f"User-space instructions on the {human(smallest)} bulletin (callgrind):\n",
                  profile_table(profiles, smallest)]
    parts += ["Targets:\n", targets(sizes, measured, same)]
    return "\n".join(part for part in parts if part)


def record(text):
    """Puts the section in bench/RESULTS.md in place of its last version, or at its end."""
    path = os.path.join(ROOT, "bench", "RESULTS.md")
    with open(path) as old:
        results = old.read()
    start = results.find(f"\n{SECTION}\n")
    if start < 0:
        results = results.rstrip("\n") + "\n\n" + text
    else:
        end = results.find("\n### ", start + 1)
        rest = results[end:] if end >= 0 else ""
        results = results[:start + 1] + text + rest
    with open(path, "w") as new:
        new.write(results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1,64", help="bulletin sizes in MiB (default 1,64)")
    parser.add_argument("--repeat", type=int, default=5, help="fewest rounds per bulletin")
    parser.add_argument("--seconds", type=float, default=20,
                        help="about how long each bulletin is run (default 20)")
    parser.add_argument("--tmpdir", help="where the temporary directory goes")
    parser.add_argument("--record", action="store_true", help="also write bench/RESULTS.md")
    parser.add_argument("--atxcat", help="measure this atxcat binary instead of the build's")
    args = parser.parse_args()
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for tool, package in (("cmake", "cmake"), ("ninja", "ninja-build"), ("cmp", "diffutils"),
                          ("iconv", "libc-bin")):
        require(tool, package)
    with_valgrind = run_benchmark.optional_tool("valgrind", "valgrind", "instructions per byte")
    build()
    global ATXCAT
    if args.atxcat:
        ATXCAT = os.path.abspath(args.atxcat)

    sizes = sorted(int(size) << 20 for size in args.sizes.split(","))
    work = tempfile.mkdtemp(prefix="atxcat-bench-", dir=args.tmpdir)
    measured, profiles, same = {}, {}, False
    try:
        for size in sizes:
            directory = os.path.join(work, str(size))
            os.mkdir(directory)
            print(f"writing a {human(size)} bulletin ...", file=sys.stderr)
            bulletin, size_bytes = write_bulletin(directory, size)
            programs = commands(bulletin)
            rounds = rounds_for(programs, directory, args.seconds, args.repeat)
            print(f"running on it, {rounds} rounds ...", file=sys.stderr)
            measured[size] = measure(programs, directory, rounds)
            measured[size]["bytes"] = size_bytes
            if size == sizes[-1]:
                same = same_bytes_without_codes(bulletin, directory)
            if with_valgrind and size == sizes[0]:
                print("profiling ...", file=sys.stderr)
                profiles = {name: instructions(command, directory)
                            for name, command in programs.items()}
            os.remove(bulletin)
    finally:
        shutil.rmtree(work)

    text = report(args, sizes, measured, same, profiles)
    print(text)
    if args.record:
        record(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Measures what --keep-runs costs, against another build of parmoden (the tree before a change).

Builds the Release binary in build-bench as run_benchmark.py does, makes bulletins of 64 KiB, of
20 MB holding 40,000 mail runs and of 53 MB (translated by parmoden itself from logs of short mail
runs, behind a two-line header), and runs three programs in rounds, each once a round, forward and
backward in turn: this tree's parmoden with --keep-runs N, the other build with the same option,
and this tree's parmoden without it (the run alone, which appends the same mail run). Every run
gets the bulletin anew. Wall time and peak memory come from parmoden_measure (getrusage of the
child); ratios are the median of the rounds' ratios with their number and their least and most.
strace counts the trim's calls and the bulletin bytes it reads and copies, and cmp checks that both
builds leave the same bulletin. With --record the section goes to bench/RESULTS.md, in place of
the one it replaces.
"""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import run_benchmark as bench

HEADER = b"@X0FMail runs on this board\r\n\r\n"
# (name, bytes, mail runs): the runs' number where the issue names it, else the same density.
BULLETINS = [("64 KiB", 64 << 10, None), ("20 MB", 20_000_000, 40_000), ("53 MB", 53_000_000, None)]
# Besides: every run kept, so that nothing is dropped.
KEPT = [7, 10_000, 20_000]
# Cases run with --verbose too, which counts the runs dropped.
COUNTED = [("53 MB", 7)]
SECTION = "### What `--keep-runs` costs"
PROGRAMS = ("this tree", "other build", "without the option")


def mail_run(rng, number):
    """One mail run's log: its start, a few conferences, its end."""
    stamp = f"{number // 3600 % 24:02d}:{number // 60 % 60:02d}:{number % 60:02d}"
    lines = ["*******", f"Quillex Started at {stamp} on 03-14-96", "*******"]
    for row in range(rng.choice((1, 2, 2, 3))):
        name = f"Conference {number}-{row}"
        lines.append(f"{name:<42}{rng.randrange(100):<10}{rng.randrange(100):<10}{rng.randrange(9)}")
    lines.append(f"Quillex Ended at {stamp} on 03-14-96")
    return "".join(line + "\r\n" for line in lines)


def translated(binary, log, directory):
    """The bulletin lines parmoden appends for the log."""
    work = os.path.join(directory, "translate")
    os.makedirs(work, exist_ok=True)
    bench.write_config(work)
    with open(os.path.join(work, "toss.log"), "w", newline="") as out:
        out.write(log)
    bulletin = os.path.join(work, "bulletin.bbs")
    if os.path.exists(bulletin):
        os.remove(bulletin)
    bench.run_checked([binary], work)
    with open(bulletin, "rb") as made:
        return made.read()


def make_bulletins(binary, directory):
    """Each bulletin's bytes and its number of runs, all of one density of runs."""
    rng = random.Random(28)
    made = {}
    runs_per_byte = None
    for name, size, runs in sorted(BULLETINS, key=lambda b: b[2] is None):
        if runs is None:
            runs = round(size * runs_per_byte)
        log = "".join(mail_run(rng, number) for number in range(runs))
        made[name] = (HEADER + translated(binary, log, directory), runs)
        if runs_per_byte is None:
            runs_per_byte = runs / len(made[name][0])
    return made


def place(directory, bulletin):
    """The bulletin anew, durable before the run, so that the run's own syncs do not wait for the
    disk to take its bytes."""
    placed = os.path.join(directory, "bulletin.placed")
    with open(placed, "wb") as out:
        out.write(bulletin)
        out.flush()
        os.fsync(out.fileno())
    os.rename(placed, os.path.join(directory, "bulletin.bbs"))
    handle = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(handle)
    finally:
        os.close(handle)


def command_of(program, binaries, kept, verbose):
    told = ["--verbose"] if verbose else []
    if program == "without the option":
        return [binaries["this tree"]] + told
    return [binaries[program], "--keep-runs", str(kept)] + told


def measured(command, directory, bulletin):
    place(directory, bulletin)
    out = bench.run_checked([bench.MEASURE] + command, directory).split()
    wall, _, _, peak, status = out
    if status != "0":
        bench.fail(f"{' '.join(command)} ended with status {status}")
    return {"wall": float(wall), "peak": int(peak)}


def measure_case(directory, binaries, bulletin, kept, verbose, rounds):
    runs = {program: [] for program in PROGRAMS}
    for turn in range(rounds):
        for program in bench.in_turn(PROGRAMS, turn):
            command = command_of(program, binaries, kept, verbose)
            runs[program].append(measured(command, directory, bulletin))
    return runs


PID = re.compile(r"^\d+\s+")
STRACE_LINE = re.compile(r"^(\w+)\((\d+)<([^>]*)>.* = (-?\d+)")


def traced(command, directory, bulletin):
    """The trim's calls (from its look for a left-over new file on) and the bulletin bytes it read
    and copied."""
    place(directory, bulletin)
    trace = os.path.join(directory, "trace")
    subprocess.run(["strace", "-f", "-y", "-qq", "-o", trace] + command, cwd=directory,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True, start_new_session=True)
    calls = 0
    read = copied = 0
    in_trim = False
    with open(trace, errors="replace") as lines:
        for line in lines:
            line = PID.sub("", line)
            if line.startswith("unlink(") and "bulletin.bbs-new" in line:
                in_trim = True
            if not in_trim:
                continue
            calls += 1
            match = STRACE_LINE.match(line)
            if not match or int(match.group(4)) <= 0:
                continue
            name, path, count = match.group(1), match.group(3), int(match.group(4))
            if name in ("read", "pread64") and path.endswith("/bulletin.bbs"):
                read += count
            elif name == "copy_file_range":
                copied += count
            elif name == "write" and path.endswith("/bulletin.bbs-new"):
                copied += count
    if calls == 0:
        bench.fail(f"strace saw no trim in {' '.join(command)}")
    return {"calls": calls, "read": read, "copied": copied}


def same_bulletins(directory, binaries, bulletin, kept, verbose):
    results = []
    for program in ("this tree", "other build"):
        place(directory, bulletin)
        bench.run_checked(command_of(program, binaries, kept, verbose), directory)
        with open(os.path.join(directory, "bulletin.bbs"), "rb") as left:
            results.append(left.read())
    return results[0] == results[1]


def ratio_cell(ratio):
    return f"{ratio['median']:.3f} ({ratio['min']:.3f}–{ratio['max']:.3f})"


def megabytes(count):
    return f"{count / 1e6:.1f} MB" if count >= 1e6 else f"{count / 1024:.1f} KiB"


def report(about, cases, other):
    lines = [SECTION, ""]
    lines.append(
        f"Measured by `bench/keep_runs_benchmark.py` ({about['date']}, {about['nproc']} "
        f"processors, {about['cpu']}, Linux {about['kernel']}, a Release build): this tree's "
        f"parmoden against {other}, and this tree's run without the option, which appends the "
        "same mail run (one run of the log, 4 lines) to the same bulletin, each once a round, "
        "forward and backward in turn, the bulletin put back before every run. Bulletins made by "
        "parmoden from logs of short mail runs (1 to 3 conferences each), behind a two-line "
        "header. Ratios are the median of the rounds' ratios, the least and the most in brackets; "
        "n is the number of rounds; times are medians. Peak memory is the peak resident set "
        "(getrusage of the child, address space not randomised). Calls and bytes are strace's, "
        "for the trim alone (from its look for a left-over new file on); `cmp` found both builds' "
        "bulletins the same in every case.")
    lines.append("")
    lines.append("| bulletin | runs | kept | dropped | n | wall, this / other | this tree | "
                 "other | without the option | peak KiB, this / other / without | "
                 "trim calls, this / other | bulletin read, this / other | copied, this |")
    lines.append("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for case in cases:
        runs = case["runs"]
        ours, theirs, alone = (case["measured"][p] for p in PROGRAMS)
        ratio = bench.paired_ratio(ours, theirs, "wall")
        median = lambda rs, key: statistics.median(r[key] for r in rs)
        lines.append(
            f"| {case['name']} ({case['bytes']:,} bytes) | {runs + 1:,} | {case['kept']:,}"
            f"{' --verbose' if case['verbose'] else ''} | "
            f"{max(0, runs + 1 - case['kept']):,} | {ratio['n']} | {ratio_cell(ratio)} | "
            f"{median(ours, 'wall') * 1000:.2f} ms | {median(theirs, 'wall') * 1000:.2f} ms | "
            f"{median(alone, 'wall') * 1000:.2f} ms | {median(ours, 'peak'):.0f} / "
            f"{median(theirs, 'peak'):.0f} / {median(alone, 'peak'):.0f} | "
            f"{case['trace']['this tree']['calls']} / {case['trace']['other build']['calls']} | "
            f"{megabytes(case['trace']['this tree']['read'])} / "
            f"{megabytes(case['trace']['other build']['read'])} | "
            f"{megabytes(case['trace']['this tree']['copied'])} |")
    peaks = [statistics.median(r["peak"] for r in case["measured"]["this tree"]) for case in cases]
    alone = [statistics.median(r["peak"] for r in case["measured"]["without the option"])
             for case in cases]
    lines.append("")
    lines.append(f"- This tree's peak over every bulletin and N: {min(peaks):.0f} to {max(peaks):.0f} "
                 f"KiB; the run without the option: {min(alone):.0f} to {max(alone):.0f} KiB.")
    return "\n".join(lines) + "\n"


def record(section):
    path = os.path.join(bench.ROOT, "bench", "RESULTS.md")
    with open(path) as results:
        text = results.read()
    start = text.find(SECTION)
    if start < 0:
        text = text.rstrip("\n") + "\n\n" + section
    else:
        end = text.find("\n### ", start + len(SECTION))
        rest = text[end + 1:] if end >= 0 else ""
        text = text[:start] + section + ("\n" + rest if rest else "")
    with open(path, "w") as results:
        results.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--other", required=True,
                        help="the parmoden to compare with, such as a build of the tree before")
    parser.add_argument("--other-name", default="the other build",
                        help="how the results name it")
    parser.add_argument("--rounds", type=int, default=15, help="rounds of each case")
    parser.add_argument("--small-rounds", type=int, default=bench.MOST_ROUNDS,
                        help="rounds of each case on the bulletin of 64 KiB, whose runs take "
                             "milliseconds")
    parser.add_argument("--tmpdir", help="where the temporary directory goes")
    parser.add_argument("--record", action="store_true", help="also write bench/RESULTS.md")
    args = parser.parse_args()
    bench.require("strace", "strace")
    bench.build("dynamic")
    binaries = {"this tree": bench.PROGRAMS["parmoden"], "other build": os.path.abspath(args.other)}
    directory = tempfile.mkdtemp(prefix="parmoden-keep-runs-", dir=args.tmpdir)
    try:
        bench.write_config(directory)
        with open(os.path.join(directory, "toss.log"), "w", newline="") as log:
            log.write(mail_run(random.Random(7), 99_999))
        bulletins = make_bulletins(binaries["this tree"], directory)
        cases = []
        for name, _, _ in BULLETINS:
            bulletin, runs = bulletins[name]
            every = [runs + 1] if runs + 1 > max(KEPT) else []
            plain = [(kept, False) for kept in KEPT + every]
            for kept, verbose in plain + [(k, True) for n, k in COUNTED if n == name]:
                print(f"{name}, --keep-runs {kept}{' --verbose' if verbose else ''}",
                      file=sys.stderr)
                if not same_bulletins(directory, binaries, bulletin, kept, verbose):
                    bench.fail(f"the builds leave different bulletins: {name}, {kept}")
                cases.append({
                    "name": name, "bytes": len(bulletin), "runs": runs, "kept": kept,
                    "verbose": verbose,
                    "measured": measure_case(
                        directory, binaries, bulletin, kept, verbose,
                        args.small_rounds if len(bulletin) < 1 << 20 else args.rounds),
                    "trace": {p: traced(command_of(p, binaries, kept, verbose), directory,
                                        bulletin) for p in ("this tree", "other build")},
                })
        section = report(bench.machine(), cases, args.other_name)
        print(section)
        if args.record:
            record(section)
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()

# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Compares the wall time of builds of parmoden, run by run.

    python3 bench/two_builds_benchmark.py --old build-old/parmoden --new build-bench/parmoden

--new may be given more than once, to measure several builds against the old one in the same
rounds.

Both builds run on the same logs of bench/run_benchmark.py's generator, with its configuration and
old bulletin, each once a round, forward and backward in turn, pinned to the same processors, so
that a load that comes and goes on a shared machine weighs on both alike. The old build runs twice
a round, so that the ratio of its two runs shows how far the machine alone moves a ratio. Prints,
per log size, the median wall times and the median of the rounds' ratios to the old build's first
run, with the least and the most of them, of the wall time and of the processor time (user and
system, which leaves out the waits for a processor that other programs held), and checks with cmp that every run wrote the same
bulletin. With --exactly-once every run is under that option over a new log (no record, no
journal).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

import run_benchmark
import toss_log



def one_run(binary, directory, arguments):
    """The wall time of one run, and its processor time (user and system), which leaves out the
    time it waited for a processor that another program held."""
    run_benchmark.forget_last_run(directory)
    run = run_benchmark.run_measured(binary, directory, arguments)
    return run["wall"], run["user"] + run["sys"]


def compare_size(builds, directory, rounds, arguments):
    """builds: the old build first, the old one again last."""
    times = {name: [] for name in builds}
    for turn in range(rounds):
        for name in run_benchmark.in_turn(builds, turn):
            times[name].append(one_run(builds[name], directory, arguments))
            if turn == 0:
                os.rename(os.path.join(directory, "bulletin.bbs"),
                          os.path.join(directory, f"bulletin.{name.replace(' ', '-')}"))
        if turn == 0:
            for name in list(builds)[1:]:
                run_benchmark.run_checked(
                    ["cmp", "bulletin.old", f"bulletin.{name.replace(' ', '-')}"], directory)
    figures = {name: statistics.median(wall for wall, _ in times[name]) for name in builds}
    for name in list(builds)[1:]:
        for kind, index in (("wall", 0), ("processor", 1)):
            ratios = [theirs[index] / old[index] for old, theirs in zip(times["old"], times[name])
                      if old[index] > 0]
            figures[f"{name} {kind}"] = (f"{statistics.median(ratios):.3f} "
                                         f"({min(ratios):.3f}–{max(ratios):.3f})")
    figures["n"] = rounds
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--old", required=True, help="the build to compare against")
    parser.add_argument("--new", required=True, action="append",
                        help="a build measured against the old one (may be given again)")
    parser.add_argument("--sizes", default="4K,1,16,256",
                        help="log sizes, in MiB or with K for KiB (default 4K,1,16,256)")
    parser.add_argument("--rounds", default="4K:101,1:51,16:15,256:3",
                        help="rounds per size, SIZE:N,... (default 4K:101,1:51,16:15,256:3)")
    parser.add_argument("--cpus", default="2,3", help="the processors both builds run on")
    parser.add_argument("--exactly-once", action="store_true", help="run both under the option")
    parser.add_argument("--tmpdir", help="where the logs are written (default $TMPDIR)")
    args = parser.parse_args()
    os.sched_setaffinity(0, {int(cpu) for cpu in args.cpus.split(",")})
    run_benchmark.MEASURE = os.path.join(os.path.dirname(os.path.abspath(args.new[0])), "bench",
                                         "parmoden_measure")
    if not os.path.exists(run_benchmark.MEASURE):
        run_benchmark.fail(f"{run_benchmark.MEASURE} is missing: build --new with "
                           "-DPARMODEN_BENCH=ON")
    news = {"new" if len(args.new) == 1 else f"new {index + 1}": os.path.abspath(path)
            for index, path in enumerate(args.new)}
    builds = {"old": os.path.abspath(args.old), **news, "old again": os.path.abspath(args.old)}
    rounds = {run_benchmark.parse_size(size): int(count)
              for size, count in (part.split(":") for part in args.rounds.split(","))}
    arguments = ["--exactly-once"] if args.exactly_once else []
    compared = list(builds)[1:]
    print("| log size | n | " + " | ".join(f"{name} wall s" for name in builds if name != "old again")
          + " | " + " | ".join(f"wall, {name} / old" for name in compared) + " | "
          + " | ".join(f"processor time, {name} / old" for name in compared) + " |")
    print("|---|---|" + "---|" * (len(builds) - 1 + 2 * len(compared)))
    work = tempfile.mkdtemp(prefix="parmoden-two-builds-", dir=args.tmpdir)
    try:
        for size in sorted(run_benchmark.parse_size(size) for size in args.sizes.split(",")):
            directory = os.path.join(work, str(size))
            os.mkdir(directory)
            run_benchmark.write_config(directory)
            toss_log.write_log(os.path.join(directory, "toss.log"), size)
            figures = compare_size(builds, directory, rounds.get(size, 3), arguments)
            cells = ([f"{figures[name]:.4f}" for name in builds if name != "old again"]
                     + [figures[f"{name} wall"] for name in compared]
                     + [figures[f"{name} processor"] for name in compared])
            print(f"| {run_benchmark.human(size)} | {figures['n']} | " + " | ".join(cells) + " |",
                  flush=True)
            shutil.rmtree(directory)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())

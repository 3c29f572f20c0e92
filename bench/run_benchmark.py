#!/usr/bin/env python3
"""Measures what parmoden costs per log byte, against a floor program that makes the same system calls.

Builds the Release binaries in build-bench, generates activity logs of about 1, 16 and 256 MiB in a
temporary directory, runs parmoden and the floor on each, checks with cmp that both wrote the same
bulletin, counts their system calls with strace on the smallest log and their user-space
instructions with callgrind, and prints the figures. With --record the results also go to
bench/RESULTS.md.
"""

import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import toss_log

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build-bench")
PROGRAMS = {
    "parmoden": os.path.join(BUILD, "parmoden"),
    "floor": os.path.join(BUILD, "bench", "parmoden_floor"),
}
MEASURE = os.path.join(BUILD, "bench", "parmoden_measure")
CONFIG = "toss.log\r\nbulletin.bbs\r\n9\r\nE\r\nB\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n"
# An old bulletin with its end marker, so that every run searches it and writes over it.
OLD_BULLETIN = b"@X0F    @X0EToss/Scan Summary:\r\n" * 3 + b"\x1a"
# The calls whose number grows with the log; every other call is made a fixed number of times.
CALLS_PER_LOG_BYTE = ("read", "lseek", "write")
TARGET_WALL_RATIO = 1.15
TARGET_MEMORY_GROWTH_KIB = 64


def fail(message):
    sys.exit(f"run_benchmark: {message}")


def require(tool, package):
    if shutil.which(tool) is None:
        fail(f"'{tool}' is missing; install it with: sudo apt-get install {package}")


def optional_tool(tool, package, purpose):
    if shutil.which(tool) is not None:
        return True
    print(f"NOTE: '{tool}' is missing, so {purpose} are not measured; "
          f"install it with: sudo apt-get install {package}", file=sys.stderr)
    return False


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DPARMODEN_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", BUILD, "parmoden", "parmoden_floor", "parmoden_measure"],
                   check=True, stdout=subprocess.DEVNULL)


def reset_bulletin(directory):
    with open(os.path.join(directory, "bulletin.bbs"), "wb") as bulletin:
        bulletin.write(OLD_BULLETIN)


def run_checked(command, directory):
    with tempfile.TemporaryFile() as errors:
        # A session of its own has no controlling terminal, so no screen is cleared.
        child = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=errors, start_new_session=True)
        if child.returncode != 0:
            errors.seek(0)
            fail(f"{' '.join(command)} failed: {errors.read().decode()}")
    return child.stdout.decode()


def run_measured(binary, directory):
    """One run with a fresh bulletin: wall, user and system seconds and peak memory in KiB."""
    reset_bulletin(directory)
    wall, user, system, peak, status = run_checked([MEASURE, binary], directory).split()
    if status != "0":
        fail(f"{binary} ended with status {status}")
    return {"wall": float(wall), "user": float(user), "sys": float(system), "peak": int(peak)}


def disk_use(directory):
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(directory) for name in names)


def measure_size(directory, repeats, reference):
    """Runs both programs alternately; keeps the run of median wall time of each.

    Each turn also runs parmoden on the reference log, since most of the peak is pages of the
    shared libraries, whose number moves with the state of the page cache: only peaks measured
    side by side tell whether the program's own memory grows with the log.
    """
    runs = {name: [] for name in PROGRAMS}
    reference_peaks = []
    peak_disk = 0
    for repeat in range(repeats):
        for name, binary in PROGRAMS.items():
            runs[name].append(run_measured(binary, directory))
            if name == "parmoden":
                reference_peaks.append(run_measured(binary, reference)["peak"])
            if repeat == 0:
                os.rename(os.path.join(directory, "bulletin.bbs"),
                          os.path.join(directory, f"bulletin.{name}"))
        if repeat == 0:
            peak_disk = disk_use(directory)
            run_checked(["cmp", "bulletin.parmoden", "bulletin.floor"], directory)
            for name in PROGRAMS:
                os.remove(os.path.join(directory, f"bulletin.{name}"))
    chosen = {}
    for name, measured in runs.items():
        middle = statistics.median_low(run["wall"] for run in measured)
        chosen[name] = next(run for run in measured if run["wall"] == middle)
    return chosen, statistics.median_low(reference_peaks), peak_disk


def count_system_calls(binary, directory):
    """Calls per system call name, from strace -c -f."""
    reset_bulletin(directory)
    summary = os.path.join(directory, "strace.txt")
    run_checked(["strace", "-c", "-f", "-o", summary, binary], directory)
    calls = {}
    with open(summary) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
    os.remove(summary)
    return calls


def profile_instructions(binary, directory, top):
    """Total user-space instructions and the functions that executed most of them."""
    reset_bulletin(directory)
    profile = os.path.join(directory, "callgrind.out")
    run_checked(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", binary],
                directory)
    annotated = subprocess.run(["callgrind_annotate", profile], check=True, capture_output=True,
                               text=True).stdout
    os.remove(profile)
    total = None
    functions = []
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(PROGRAM TOTALS|\S.*)$", line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        if match.group(2) == "PROGRAM TOTALS":
            total = count
        elif len(functions) < top:
            functions.append((count, re.sub(r"\s*\[[^\]]*\]$", "", match.group(2))))
    return total, functions


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release(),
            "date": datetime.date.today().isoformat()}


def mib(size):
    return f"{size / (1 << 20):.1f} MiB"


def results_table(sizes, measured, calls_per_line):
    header = ("| program | log size | lines | wall s | user s | sys s | peak KiB | calls/line "
              "| log MB/s |\n|---|---|---|---|---|---|---|---|---|\n")
    rows = []
    for name in PROGRAMS:
        for label in sizes:
            log_bytes, lines = measured[label]["log"]
            run = measured[label]["runs"][name]
            calls = calls_per_line.get(name) if label == sizes[0] else None
            rows.append(f"| {name} | {mib(log_bytes)} | {lines} | {run['wall']:.3f} "
                        f"| {run['user']:.3f} | {run['sys']:.3f} | {run['peak']} "
                        f"| {f'{calls:.3f}' if calls is not None else '-'} "
                        f"| {log_bytes / run['wall'] / 1e6:.1f} |")
    return header + "\n".join(rows) + "\n"


def ratio_table(sizes, measured):
    header = ("| log size | wall | user | sys | peak memory (parmoden - floor) "
              f"| parmoden's peak - its peak on the {mib(measured[sizes[0]]['log'][0])} log, "
              "run in turn |\n|---|---|---|---|---|---|\n")
    rows = []
    for label in sizes:
        ours, floor = measured[label]["runs"]["parmoden"], measured[label]["runs"]["floor"]
        cells = [f"{ours[key] / floor[key]:.3f}" if floor[key] > 0 else "-"
                 for key in ("wall", "user", "sys")]
        rows.append(f"| {mib(measured[label]['log'][0])} | " + " | ".join(cells)
                    + f" | {ours['peak'] - floor['peak']:+d} KiB "
                    f"| {ours['peak'] - measured[label]['reference peak']:+d} KiB |")
    return header + "\n".join(rows) + "\n"


def calls_table(calls):
    names = sorted(set(calls["parmoden"]) | set(calls["floor"]))
    rows = ["| system call | parmoden | floor | difference |", "|---|---|---|---|"]
    for name in names:
        ours, floor = calls["parmoden"].get(name, 0), calls["floor"].get(name, 0)
        rows.append(f"| {name} | {ours} | {floor} | {ours - floor:+d} |")
    totals = [sum(calls[name].values()) for name in PROGRAMS]
    rows.append(f"| **total** | {totals[0]} | {totals[1]} | {totals[0] - totals[1]:+d} |")
    return "\n".join(rows) + "\n"


def profile_section(profiles, log_bytes):
    lines = ["| program | instructions | per log byte | start-up (empty log) "
             "| per log byte, net of start-up |", "|---|---|---|---|---|"]
    for name, (total, start_up, _) in profiles.items():
        lines.append(f"| {name} | {total:,} | {total / log_bytes:.2f} | {start_up:,} "
                     f"| {(total - start_up) / log_bytes:.2f} |")
    for name, (total, _, functions) in profiles.items():
        lines += ["", f"Top functions of {name} (self instructions):", "",
                  "| instructions | share | function |", "|---|---|---|"]
        lines += [f"| {count:,} | {100 * count / total:.1f}% | `{function}` |"
                  for count, function in functions]
    return "\n".join(lines) + "\n"


def targets_section(sizes, measured, calls_per_line, calls):
    largest, smallest = sizes[-1], sizes[0]
    lines = []
    if calls_per_line:
        scaling = all(calls["parmoden"].get(name, 0) == calls["floor"].get(name, 0)
                      for name in CALLS_PER_LOG_BYTE)
        fixed = {name: calls["parmoden"].get(name, 0) - calls["floor"].get(name, 0)
                 for name in set(calls["parmoden"]) | set(calls["floor"])}
        fixed = ", ".join(f"{name} {count:+d}" for name, count in sorted(fixed.items()) if count)
        lines.append(f"- system calls per line equal to the floor's: parmoden "
                     f"{calls_per_line['parmoden']:.4f}, floor {calls_per_line['floor']:.4f}; "
                     f"{', '.join(CALLS_PER_LOG_BYTE)} "
                     f"{'equal (met)' if scaling else 'differ (not met)'}"
                     f"{f'; once per run: {fixed}' if fixed else ''}")
    wall = (measured[largest]["runs"]["parmoden"]["wall"]
            / measured[largest]["runs"]["floor"]["wall"])
    lines.append(f"- wall time on the {mib(measured[largest]['log'][0])} log within "
                 f"{TARGET_WALL_RATIO} of the floor's: {wall:.3f} "
                 f"({'met' if wall <= TARGET_WALL_RATIO else 'not met'})")
    growth = measured[largest]["runs"]["parmoden"]["peak"] - measured[largest]["reference peak"]
    lines.append(f"- peak memory on the {mib(measured[largest]['log'][0])} log within "
                 f"{TARGET_MEMORY_GROWTH_KIB} KiB of the {mib(measured[smallest]['log'][0])} log's "
                 "(run in turn): "
                 f"{growth:+d} KiB ({'met' if growth <= TARGET_MEMORY_GROWTH_KIB else 'not met'})")
    return "\n".join(lines) + "\n"


def report(args, about, sizes, measured, calls, profiles, peak_disk):
    first_lines = measured[sizes[0]]["log"][1]
    calls_per_line = {name: sum(counted.values()) / first_lines for name, counted in calls.items()}
    parts = [
        "# Benchmark results\n",
        f"Machine: {about['nproc']} processors, {about['cpu']}, Linux {about['kernel']}; "
        f"{about['date']}. Release build; median of {args.repeat} alternating runs of each "
        f"program per log; logs in {args.tmpdir or tempfile.gettempdir()}, "
        f"{peak_disk / (1 << 20):.0f} MiB of disk at most. Peak memory is the peak resident set "
        "(ru_maxrss, address space not randomised); most of it is pages of the shared libraries.\n",
        "## Runs\n", results_table(sizes, measured, calls_per_line),
        "## parmoden / floor\n", ratio_table(sizes, measured),
    ]
    if calls:
        parts += [f"## System calls on the {mib(measured[sizes[0]]['log'][0])} log "
                  "(strace -c -f)\n", calls_table(calls)]
    if profiles:
        parts += [f"## User-space instructions on the {mib(measured[sizes[0]]['log'][0])} log "
                  "(callgrind)\n", profile_section(profiles, measured[sizes[0]]["log"][0])]
    parts += ["## Targets\n", targets_section(sizes, measured, calls_per_line, calls)]
    return "\n".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="1,16,256", help="log sizes in MiB (default 1,16,256)")
    parser.add_argument("--repeat", type=int, default=3, help="runs per program and log")
    parser.add_argument("--tmpdir", help="where the temporary directory goes")
    parser.add_argument("--top", type=int, default=12, help="functions shown per profile")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--record", action="store_true", help="also write bench/RESULTS.md")
    parser.add_argument("--parmoden", help="measure this parmoden binary instead of the build's")
    args = parser.parse_args()
    if args.parmoden:
        PROGRAMS["parmoden"] = os.path.abspath(args.parmoden)

    for tool, package in (("cmake", "cmake"), ("ninja", "ninja-build"), ("cmp", "diffutils")):
        require(tool, package)
    with_strace = optional_tool("strace", "strace", "system calls per line")
    with_valgrind = optional_tool("valgrind", "valgrind", "instructions per byte")
    build()

    sizes = [int(size) for size in args.sizes.split(",")]
    work = tempfile.mkdtemp(prefix="parmoden-bench-", dir=args.tmpdir)
    measured, calls, profiles, peak_disk = {}, {}, {}, 0
    try:
        for size in sizes:
            directory = os.path.join(work, f"{size}mib")
            os.mkdir(directory)
            with open(os.path.join(directory, "PARMODEN.CFG"), "w", newline="") as config:
                config.write(CONFIG)
            print(f"generating {size} MiB log ...", file=sys.stderr)
            log = toss_log.write_log(os.path.join(directory, "toss.log"), size << 20)
            print(f"running on {size} MiB log ...", file=sys.stderr)
            reference = directory if size == sizes[0] else os.path.join(work, f"{sizes[0]}mib")
            runs, reference_peak, disk = measure_size(directory, args.repeat, reference)
            measured[size] = {"log": log, "runs": runs, "reference peak": reference_peak}
            peak_disk = max(peak_disk, disk)
            if size == sizes[0]:
                if with_strace:
                    calls = {name: count_system_calls(binary, directory)
                             for name, binary in PROGRAMS.items()}
                if with_valgrind:
                    print("profiling ...", file=sys.stderr)
                    empty = os.path.join(work, "empty")
                    os.mkdir(empty)
                    with open(os.path.join(empty, "PARMODEN.CFG"), "w", newline="") as config:
                        config.write(CONFIG)
                    open(os.path.join(empty, "toss.log"), "wb").close()
                    for name, binary in PROGRAMS.items():
                        total, functions = profile_instructions(binary, directory, args.top)
                        start_up, _ = profile_instructions(binary, empty, 0)
                        profiles[name] = (total, start_up, functions)
            if size != sizes[0]:
                os.remove(os.path.join(directory, "toss.log"))
    finally:
        if args.keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work)

    text = report(args, machine(), sizes, measured, calls, profiles, peak_disk)
    print(text)
    if args.record:
        record(text)


def record(text):
    """Writes bench/RESULTS.md anew, keeping its hand-written notes from '## Notes' on."""
    path = os.path.join(ROOT, "bench", "RESULTS.md")
    notes = ""
    if os.path.exists(path):
        with open(path) as old:
            earlier = old.read()
        if "\n## Notes" in earlier:
            notes = "\n" + earlier[earlier.index("\n## Notes") + 1:]
    with open(path, "w") as results:
        results.write(text + notes)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
"""Measures what parmoden costs per log byte, against two floor programs that make the same system calls.

The floors make the calls a run has to make and nothing else: floor.cpp is linked as parmoden is,
so it loads the same C++ runtime, and floor.c uses the C library alone, so that what parmoden is
from it is also what the runtime's start-up costs. Builds the Release binaries in build-bench (and,
to compare the ways of cutting the start-up, linked in other ways in build folders of their own),
generates activity logs of about 4 KiB (one mail run's log) and 1, 16 and 256 MiB in a temporary
directory, runs the three programs on each in rounds, checks with cmp that all wrote the same
bulletin, traces their system calls with strace on the smallest and the 1 MiB log and lists each
call that only one of them makes, counts their user-space instructions with callgrind on the
smallest and the largest log, function by function, and prints the figures. With --record the
results also go to bench/RESULTS.md.
"""

import argparse
import datetime
import difflib
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

import toss_log

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# How the programs are linked: the build folder and the CMake arguments. Only the first is the
# packaged build's; the others are ways of cutting the start-up, measured in build folders of
# their own, so that nothing of them reaches the package.
LINKS = {
    "dynamic": ("build-bench", []),
    "lazy": ("build-bench-lazy", ["-DPARMODEN_BIND_NOW=OFF"]),
    "as-needed": ("build-bench-as-needed", ["-DCMAKE_EXE_LINKER_FLAGS=-Wl,--as-needed"]),
    "pack-relative-relocs": ("build-bench-pack-relative-relocs",
                             ["-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,pack-relative-relocs"]),
    "static-runtime": ("build-bench-static-runtime",
                       ["-DCMAKE_EXE_LINKER_FLAGS=-static-libstdc++ -static-libgcc"]),
    "static": ("build-bench-static", ["-DCMAKE_EXE_LINKER_FLAGS=-static"]),
}
FLOORS = ("C++ floor", "C floor")
# Where a run's own calls begin: the first call of every program's main, after the loader's.
FIRST_OWN_CALL = "poll("
CONFIG = "toss.log\r\nbulletin.bbs\r\n9\r\nE\r\nB\r\nF\r\nE\r\nB\r\nB\r\nF\r\nB\r\nF\r\nB\r\nF\r\nA\r\n"
# An old bulletin with its end marker, so that every run searches it and writes over it.
OLD_BULLETIN = b"@X0F    @X0EToss/Scan Summary:\r\n" * 3 + b"\x1a"
# The calls whose number grows with the log; every other call is made a fixed number of times.
CALLS_PER_LOG_BYTE = ("read", "lseek", "write")
TARGET_WALL_RATIO = 1.03
TARGET_EXTRA_CALLS = 2
TARGET_MEMORY_GROWTH_KIB = 64
# The smaller logs take milliseconds a run, so they get more rounds for a stable median.
MOST_ROUNDS = 101
# From this size one run takes seconds, so the fewest rounds are run without a trial run first.
LEAST_ROUNDS_FROM = 64 << 20
# Turns of all the linked programs on the smallest log (a fifth of them on the larger one).
LINK_ROUNDS = 51
# The kernel may charge user and system time by the clock tick, so shorter times tell nothing.
LEAST_CPU_SECONDS = 0.05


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


def build_folder(link):
    return os.path.join(ROOT, LINKS[link][0])


def programs_of(link):
    folder = build_folder(link)
    return {"parmoden": os.path.join(folder, "parmoden"),
            "C++ floor": os.path.join(folder, "bench", "parmoden_floor"),
            "C floor": os.path.join(folder, "bench", "parmoden_floor_c")}


PROGRAMS = programs_of("dynamic")
# Linked statically in every build, so the same one measures all of them.
MEASURE = os.path.join(build_folder("dynamic"), "bench", "parmoden_measure")


def build(link):
    folder, arguments = LINKS[link]
    folder = os.path.join(ROOT, folder)
    # Every folder is configured anew with all of these, so that none keeps another link's flags.
    defaults = ["-DCMAKE_EXE_LINKER_FLAGS=", "-DPARMODEN_BIND_NOW=ON"]
    subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DPARMODEN_TESTS=OFF", "-DPARMODEN_BENCH=ON"] + defaults + arguments,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["ninja", "-C", folder, "-j2", "parmoden", "parmoden_floor", "parmoden_floor_c",
                    "parmoden_measure"], check=True, stdout=subprocess.DEVNULL)


def reset_bulletin(directory, exists=True):
    """An old bulletin for the next run, or none, so that the run creates it."""
    path = os.path.join(directory, "bulletin.bbs")
    if exists:
        with open(path, "wb") as bulletin:
            bulletin.write(OLD_BULLETIN)
    elif os.path.exists(path):
        os.remove(path)


def run_checked(command, directory):
    with tempfile.TemporaryFile() as errors:
        # A session of its own has no controlling terminal, so no screen is cleared.
        child = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=errors, start_new_session=True)
        if child.returncode != 0:
            errors.seek(0)
            fail(f"{' '.join(command)} failed: {errors.read().decode()}")
    return child.stdout.decode()


def run_measured(binary, directory, arguments=()):
    """One run with a fresh bulletin: wall, user and system seconds and peak memory in KiB."""
    reset_bulletin(directory)
    wall, user, system, peak, status = run_checked([MEASURE, binary, *arguments],
                                                   directory).split()
    if status != "0":
        fail(f"{binary} ended with status {status}")
    return {"wall": float(wall), "user": float(user), "sys": float(system), "peak": int(peak)}


def disk_use(directory):
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(directory) for name in names)


def paired_ratio(ours, floor, key):
    """The median, the least and the most of the rounds' ratios of the first figure over the
    second, and their number; None for times too short to tell anything."""
    if key != "wall" and statistics.median(run[key] for run in floor) < LEAST_CPU_SECONDS:
        return None
    ratios = [mine[key] / theirs[key] for mine, theirs in zip(ours, floor)]
    return {"median": statistics.median(ratios), "min": min(ratios), "max": max(ratios),
            "n": len(ratios)}


def medians_of(runs):
    return {key: statistics.median(run[key] for run in runs)
            for key in ("wall", "user", "sys", "peak")}


def in_turn(names, turn):
    """The order of a round: forward, then backward, so that none always runs after another."""
    return list(names) if turn % 2 == 0 else list(reversed(names))


def measure_size(directory, rounds, reference):
    """Runs the three programs in rounds, each once per round, in turn forward and backward.

    The ratios are medians of the rounds' ratios, so that a slow moment of the machine weighs on
    the programs alike; times and peaks are each program's medians. Each round also runs
    parmoden on the reference log, since most of the peak is pages of the shared libraries, whose
    number moves with the state of the page cache: only peaks measured side by side tell whether
    the program's own memory grows with the log.
    """
    runs = {name: [] for name in PROGRAMS}
    reference_peaks = []
    peak_disk = 0
    for turn in range(rounds):
        for name in in_turn(PROGRAMS, turn):
            runs[name].append(run_measured(PROGRAMS[name], directory))
            if turn == 0:
                os.rename(os.path.join(directory, "bulletin.bbs"),
                          os.path.join(directory, f"bulletin.{name.replace(' ', '-')}"))
        reference_peaks.append(run_measured(PROGRAMS["parmoden"], reference)["peak"])
        if turn == 0:
            peak_disk = disk_use(directory)
            for floor in FLOORS:
                run_checked(["cmp", "bulletin.parmoden", f"bulletin.{floor.replace(' ', '-')}"],
                            directory)
            for name in PROGRAMS:
                os.remove(os.path.join(directory, f"bulletin.{name.replace(' ', '-')}"))
    medians = {name: medians_of(measured) for name, measured in runs.items()}
    ratios = {floor: {key: paired_ratio(runs["parmoden"], runs[floor], key)
                      for key in ("wall", "user", "sys")} for floor in FLOORS}
    return {"runs": medians, "ratios": ratios, "rounds": rounds,
            "reference peak": statistics.median(reference_peaks)}, peak_disk


def rounds_for(directory, log_bytes, seconds, fewest):
    """As many rounds as fit in about the given seconds, judged by one run of each program."""
    if log_bytes >= LEAST_ROUNDS_FROM:
        return fewest
    took = sum(run_measured(binary, directory)["wall"] for binary in PROGRAMS.values())
    return max(fewest, min(MOST_ROUNDS, int(seconds / max(took, 1e-6))))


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


def normalised_call(line):
    """A line of strace -f without what differs between any two runs: addresses, the program's
    path, the bytes of random numbers and of reads and writes, the process id."""
    line = re.sub(r"^\d+\s+", "", line.strip())
    if not line or line.startswith("+++") or line.startswith("---"):
        return None
    if line.startswith("execve("):
        return "execve(PROGRAM, ...)"
    line = re.sub(r"\s+=", " =", line)
    line = re.sub(r"0x[0-9a-f]+", "0x...", line)
    line = re.sub(r'"(?:[^"\\]|\\.)*\\(?:[^"\\]|\\.)*"(?:\.\.\.)?', '"..."', line)
    return re.sub(r"^(set_tid_address\(.*\)) = \d+", r"\1 = PID", line)


def trace_calls(binary, directory, bulletin_exists):
    """Every system call of a run, in order, from strace -f."""
    reset_bulletin(directory, bulletin_exists)
    trace = os.path.join(directory, "strace.txt")
    run_checked(["strace", "-f", "-o", trace, binary], directory)
    with open(trace) as lines:
        calls = [call for call in map(normalised_call, lines) if call]
    os.remove(trace)
    return calls


def split_at_own_calls(calls):
    """The loader's and the runtime's calls before the program's first own call, and the rest."""
    first = next((index for index, call in enumerate(calls) if call.startswith(FIRST_OWN_CALL)),
                 len(calls))
    return calls[:first], calls[first:]


def counted_by_name(calls):
    counted = {}
    for call in calls:
        name = call.split("(", 1)[0]
        counted[name] = counted.get(name, 0) + 1
    return counted


def calls_only_in(ours, floor):
    """The calls of parmoden's run that the floor's run does not make, and the other way round."""
    matcher = difflib.SequenceMatcher(None, floor, ours, autojunk=False)
    extra, missing = [], []
    for tag, first, last, our_first, our_last in matcher.get_opcodes():
        if tag in ("replace", "insert"):
            extra += ours[our_first:our_last]
        if tag in ("replace", "delete"):
            missing += floor[first:last]
    return extra, missing


def short_name(function):
    """The function without its source folder and with the standard strings' short names."""
    source, _, name = function.partition(":")
    for long, short in (("std::__cxx11::basic_string<char, std::char_traits<char>, "
                         "std::allocator<char> >", "std::string"),
                        ("std::basic_string_view<char, std::char_traits<char> >",
                         "std::string_view")):
        name = name.replace(long, short)
    return name if source == "???" else f"{os.path.basename(source)}:{name}"


def profile_instructions(binary, directory):
    """Total user-space instructions and every function's own (self) instructions."""
    reset_bulletin(directory)
    profile = os.path.join(directory, "callgrind.out")
    run_checked(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", binary],
                directory)
    annotated = subprocess.run(["callgrind_annotate", "--threshold=100", profile], check=True,
                               capture_output=True, text=True).stdout
    os.remove(profile)
    total = None
    functions = {}
    for line in annotated.splitlines():
        match = re.match(r"\s*([\d,]+)\s+(?:\(\s*[\d.]+%\)\s+)?(PROGRAM TOTALS|\S.*)$", line)
        if not match:
            continue
        count = int(match.group(1).replace(",", ""))
        if match.group(2) == "PROGRAM TOTALS":
            total = count
        else:
            function = short_name(re.sub(r"\s*\[[^\]]*\]$", "", match.group(2)))
            functions[function] = functions.get(function, 0) + count
    return total, functions


def stripped_size(binary):
    """Bytes of the program as a package ships it, without its symbols."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "stripped")
        subprocess.run(["strip", "-o", copy, binary], check=True)
        return os.path.getsize(copy)


def measure_links(links, directories, rounds, with_valgrind, with_strace):
    """The three programs of every link, run in turn on each log: medians of wall time and peak,
    the paired ratio of each to the same program linked dynamically, and on the first log the
    instructions and system calls of a whole run."""
    binaries = {(link, name): path for link in links for name, path in programs_of(link).items()}
    figures = {key: {"size": stripped_size(path), "imports": imported_symbols(path)}
               for key, path in binaries.items()}
    for directory, log_bytes in directories:
        runs = {key: [] for key in binaries}
        for turn in range(rounds[log_bytes]):
            for key in in_turn(binaries, turn):
                runs[key].append(run_measured(binaries[key], directory))
        for key, measured in runs.items():
            figures[key][log_bytes] = medians_of(measured)
            figures[key][log_bytes]["vs dynamic"] = paired_ratio(
                measured, runs[("dynamic", key[1])], "wall")
    directory, _ = directories[0]
    for key, path in binaries.items():
        if with_valgrind:
            figures[key]["instructions"], _ = profile_instructions(path, directory)
        if with_strace:
            figures[key]["calls"] = sum(count_system_calls(path, directory).values())
    return figures


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return {"nproc": os.cpu_count(), "cpu": model, "kernel": platform.release(),
            "date": datetime.date.today().isoformat()}


def parse_size(text):
    """Bytes of a log size: a number of MiB, or of KiB with a K behind it."""
    if text.upper().endswith("K"):
        return int(text[:-1]) << 10
    return int(text) << 20


def human(size):
    if size < 1 << 20:
        return f"{size / (1 << 10):.1f} KiB"
    return f"{size / (1 << 20):.1f} MiB"


def results_table(sizes, measured):
    header = ("| program | log size | lines | rounds | wall s | user s | sys s | peak KiB "
              "| log MB/s |\n|---|---|---|---|---|---|---|---|---|\n")
    rows = []
    for name in PROGRAMS:
        for size in sizes:
            log_bytes, lines = measured[size]["log"]
            run = measured[size]["runs"][name]
            rows.append(f"| {name} | {human(log_bytes)} | {lines} | {measured[size]['rounds']} "
                        f"| {run['wall']:.4f} | {run['user']:.4f} | {run['sys']:.4f} "
                        f"| {run['peak']:.0f} | {log_bytes / run['wall'] / 1e6:.1f} |")
    return header + "\n".join(rows) + "\n"


def ratio_cell(ratio):
    """A ratio's median with the least and the most of its rounds beside it."""
    if ratio is None:
        return "-"
    return f"{ratio['median']:.3f} ({ratio['min']:.3f}–{ratio['max']:.3f})"


def reference_size(sizes):
    """The smallest log that holds the longest line, against which memory growth is measured."""
    return next((size for size in sizes if size >= toss_log.LONGEST_LINE_FROM), sizes[0])


def ratio_table(sizes, measured):
    reference = human(measured[reference_size(sizes)]["log"][0])
    header = ("| log size | against | n | wall | user | sys | peak memory (parmoden - floor) "
              f"| parmoden's peak - its peak on the {reference} log, "
              "run in turn |\n|---|---|---|---|---|---|---|---|\n")
    rows = []
    for size in sizes:
        for floor in FLOORS:
            ours, theirs = measured[size]["runs"]["parmoden"], measured[size]["runs"][floor]
            cells = [ratio_cell(measured[size]["ratios"][floor][key])
                     for key in ("wall", "user", "sys")]
            rows.append(f"| {human(measured[size]['log'][0])} | {floor} "
                        f"| {measured[size]['rounds']} | " + " | ".join(cells)
                        + f" | {ours['peak'] - theirs['peak']:+.0f} KiB | "
                        + (f"{ours['peak'] - measured[size]['reference peak']:+.0f} KiB |"
                           if size >= reference_size(sizes) and floor == FLOORS[0] else "- |"))
    return header + "\n".join(rows) + "\n"


def calls_table(calls, own):
    names = sorted(set().union(*(calls[name] for name in PROGRAMS)))
    rows = ["| system call | " + " | ".join(PROGRAMS) + " | "
            + " | ".join(f"parmoden - {floor}" for floor in FLOORS) + " |",
            "|---|" + "---|" * (len(PROGRAMS) + len(FLOORS))]

    def row(title, counts):
        cells = [f"{counts[name]}" for name in PROGRAMS]
        cells += [f"{counts['parmoden'] - counts[floor]:+d}" for floor in FLOORS]
        rows.append(f"| {title} | " + " | ".join(cells) + " |")

    for call in names:
        row(call, {name: calls[name].get(call, 0) for name in PROGRAMS})
    row("**total**", {name: sum(calls[name].values()) for name in PROGRAMS})
    row(f"**from the first `{FIRST_OWN_CALL}...)` on**",
        {name: sum(own[name].values()) for name in PROGRAMS})
    return "\n".join(rows) + "\n"


def calls_per_line_table(counted, own, measured):
    """Calls per log line on each counted log, and between the two: what one more line costs."""
    rows = ["| program | log size | lines | calls | per line | read, lseek, write per line "
            "| each further line (between the logs) | calls that differ from parmoden's "
            f"| from the first `{FIRST_OWN_CALL}...)` on |",
            "|---|---|---|---|---|---|---|---|---|"]
    sizes = sorted(counted)
    for name in PROGRAMS:
        for size in sizes:
            _, lines = measured[size]["log"]
            calls = counted[size][name]
            total = sum(calls.values())
            scaling = sum(calls.get(call, 0) for call in CALLS_PER_LOG_BYTE)
            further = "-"
            if size != sizes[0]:
                _, fewer_lines = measured[sizes[0]]["log"]
                fewer = sum(counted[sizes[0]][name].values())
                further = f"{(total - fewer) / (lines - fewer_lines):.4f}"

            def difference(mine, theirs):
                return ", ".join(f"{call} {mine.get(call, 0) - theirs.get(call, 0):+d}"
                                 for call in sorted(set(mine) | set(theirs))
                                 if mine.get(call, 0) != theirs.get(call, 0)) or "none"

            ours = counted[size]["parmoden"]
            own_ours = own[size]["parmoden"]
            rows.append(f"| {name} | {human(measured[size]['log'][0])} | {lines} | {total} "
                        f"| {total / lines:.4f} | {scaling / lines:.4f} | {further} "
                        f"| {difference(calls, ours) if name != 'parmoden' else '-'} "
                        f"| {difference(own[size][name], own_ours) if name != 'parmoden' else '-'}"
                        " |")
    return "\n".join(rows) + "\n"


def call_list(calls):
    if not calls:
        return "none\n"
    return "```\n" + "\n".join(calls) + "\n```\n"


def extra_calls_section(traces):
    parts = []
    for title, by_floor in traces.items():
        for floor, parts_of_run in by_floor.items():
            for part, (extra, missing) in parts_of_run.items():
                parts += [f"{title}, {part}, calls of parmoden's run that the {floor}'s does not "
                          "make:\n", call_list(extra)]
                if missing:
                    parts += [f"{title}, {part}, calls of the {floor}'s run that parmoden's does "
                              "not make:\n", call_list(missing)]
    return "\n".join(parts)


def function_difference_table(ours, floor, log_bytes, top, floor_name):
    """The functions in which parmoden executes most more instructions than the floor."""
    names = set(ours) | set(floor)
    differences = sorted(((ours.get(name, 0) - floor.get(name, 0), name) for name in names),
                         reverse=True)
    shown = [row for row in differences[:top] if row[0] > 0]
    fewer = [row for row in differences if row[0] < 0][-3:]
    per_byte = log_bytes is not None and log_bytes > 0
    rows = [f"| parmoden | {floor_name} | difference | " + ("per log byte | " if per_byte else "")
            + "function |", "|---|---|---|---|" + ("---|" if per_byte else "")]
    for difference, name in shown + fewer:
        rows.append(f"| {ours.get(name, 0):,} | {floor.get(name, 0):,} | {difference:+,} | "
                    + (f"{difference / log_bytes:+.2f} | " if per_byte else "") + f"`{name}` |")
    rest = sum(difference for difference, _ in differences) - sum(
        difference for difference, _ in shown + fewer)
    rows.append("| | | " + f"{rest:+,} | " + (f"{rest / log_bytes:+.2f} | " if per_byte else "")
                + "all other functions |")
    return "\n".join(rows) + "\n"


def per_byte(profiles, start_ups, name, log_bytes):
    """Instructions per log byte of a whole run, and net of the empty log's run."""
    total = profiles[name][log_bytes][0]
    return total / log_bytes, (total - start_ups[name][0]) / log_bytes


def profile_section(profiles, start_ups, top):
    lines = ["| program | log size | instructions | per log byte | / C++ floor's | / C floor's "
             "| start-up (empty log) | per log byte, net of start-up | / C++ floor's "
             "| / C floor's |", "|---|---|---|---|---|---|---|---|---|---|"]
    for name in PROGRAMS:
        for log_bytes, (total, _) in sorted(profiles[name].items()):
            gross, net = per_byte(profiles, start_ups, name, log_bytes)
            floors = [per_byte(profiles, start_ups, floor, log_bytes) for floor in FLOORS]
            lines.append(f"| {name} | {human(log_bytes)} | {total:,} | {gross:.2f} "
                         + "".join(f"| {gross / floor[0]:.3f} " for floor in floors)
                         + f"| {start_ups[name][0]:,} | {net:.2f} "
                         + "".join(f"| {net / floor[1]:.3f} " for floor in floors) + "|")
    lines += ["", "Where parmoden's start-up goes, function by function (self instructions on the "
              "empty log, parmoden's minus the C floor's, which loads the C library alone):", "",
              function_difference_table(start_ups["parmoden"][1], start_ups["C floor"][1], None,
                                        top, "C floor"),
              "Where parmoden's extra instructions go against the C++ floor, which loads the same "
              "runtime (self instructions, parmoden's minus the floor's; the floor's own code is "
              "mostly inlined into its `main`), at start-up (the empty log):", "",
              function_difference_table(start_ups["parmoden"][1], start_ups["C++ floor"][1], None,
                                        top, "C++ floor")]
    for log_bytes in sorted(profiles["parmoden"]):
        lines += [f"On the {human(log_bytes)} log, against the C++ floor:", "",
                  function_difference_table(profiles["parmoden"][log_bytes][1],
                                            profiles["C++ floor"][log_bytes][1], log_bytes, top,
                                            "C++ floor")]
    return "\n".join(lines)


def imported_symbols(binary):
    """How many symbols the program takes from shared libraries, which the loader looks up."""
    listed = subprocess.run(["nm", "-D", "--undefined-only", binary], check=True,
                            capture_output=True, text=True).stdout
    return sum(1 for line in listed.splitlines() if line.strip())


def links_section(links, figures, sizes_measured):
    logs = [log_bytes for _, log_bytes in sizes_measured]
    header = ["link", "program", "stripped bytes", "imported symbols"]
    for log_bytes in logs:
        header += [f"wall ms, {human(log_bytes)} log", "vs dynamic (n, min–max)",
                   f"peak KiB, {human(log_bytes)}"]
    header += [f"instructions, {human(logs[0])} log", "vs dynamic",
               f"system calls, {human(logs[0])} log"]
    rows = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    for link in links:
        for name in PROGRAMS:
            figure = figures[(link, name)]
            dynamic = figures[("dynamic", name)]
            cells = [link, name, f"{figure['size']:,}", f"{figure['imports']}"]
            for log_bytes in logs:
                run = figure[log_bytes]
                ratio = run["vs dynamic"]
                cells += [f"{1000 * run['wall']:.2f}",
                          f"{ratio['median']:.3f} ({ratio['n']}, {ratio['min']:.2f}–"
                          f"{ratio['max']:.2f})", f"{run['peak']:.0f}"]
            if "instructions" in figure:
                cells += [f"{figure['instructions']:,}",
                          f"{figure['instructions'] / dynamic['instructions']:.3f}"]
            else:
                cells += ["-", "-"]
            cells.append(f"{figure['calls']}" if "calls" in figure else "-")
            rows.append("| " + " | ".join(cells) + " |")
    return "\n".join(rows) + "\n"


def met(condition):
    return "met" if condition else "not met"


def targets_section(sizes, measured, calls, own, results):
    largest, smallest = sizes[-1], sizes[0]
    reference = reference_size(sizes)
    lines = []
    for floor in FLOORS:
        walls = [measured[size]["ratios"][floor]["wall"] for size in sizes]
        verdict = (met(all(wall["median"] <= TARGET_WALL_RATIO for wall in walls))
                   if floor == FLOORS[0] else "not a target: the runtime's start-up is in it")
        lines.append(f"- wall time within {TARGET_WALL_RATIO} of the {floor}'s at every size "
                     "(median of the rounds' ratios, least–most): "
                     + ", ".join(ratio_cell(wall) for wall in walls) + f" ({verdict})")
    profiles, start_ups = results["profiles"], results["start-ups"]
    profiled = max(profiles["parmoden"], default=None)
    if profiled is not None:
        ours = per_byte(profiles, start_ups, "parmoden", profiled)
        theirs = per_byte(profiles, start_ups, FLOORS[0], profiled)
        ratio = ours[0] / theirs[0]
        lines.append(f"- instructions per log byte on the {human(profiled)} log against the "
                     f"{FLOORS[0]}'s (callgrind): {ours[0]:.2f} against {theirs[0]:.2f}, "
                     f"{ratio:.3f}; net of start-up {ours[1]:.2f} against {theirs[1]:.2f}, "
                     f"{ours[1] / theirs[1]:.3f} (not a target: the wall time above is)")
    if calls:
        totals = {name: sum(counted.values()) for name, counted in calls.items()}
        extra = totals["parmoden"] - totals[FLOORS[0]]
        # The loader reads the libraries it loads, so the run's own calls are compared here.
        scaling = all(own[smallest]["parmoden"].get(name, 0) == own[smallest][floor].get(name, 0)
                      for name in CALLS_PER_LOG_BYTE for floor in FLOORS)
        fixed = {name: calls["parmoden"].get(name, 0) - calls[FLOORS[0]].get(name, 0)
                 for name in set(calls["parmoden"]) | set(calls[FLOORS[0]])}
        fixed = ", ".join(f"{name} {count:+d}" for name, count in sorted(fixed.items()) if count)
        lines.append(f"- system calls of a whole run on the {human(measured[smallest]['log'][0])} "
                     f"log at most {TARGET_EXTRA_CALLS} more than the {FLOORS[0]}'s: {extra:+d} "
                     f"({met(extra <= TARGET_EXTRA_CALLS)}){f': {fixed}' if fixed else ''}; "
                     f"{', '.join(CALLS_PER_LOG_BYTE)} from the first `{FIRST_OWN_CALL}...)` on "
                     "equal to both floors' "
                     f"{'(met)' if scaling else '(not met)'}")
        same = [floor for floor in FLOORS
                if own[smallest]["parmoden"] == own[smallest][floor]]
        lines.append(f"- from the first `{FIRST_OWN_CALL}...)` on, the calls of both floors, name "
                     f"by name, on the {human(measured[smallest]['log'][0])} log: "
                     + ("equal to " + " and ".join(f"the {floor}'s" for floor in same)
                        if same else "differ") + f" ({met(len(same) == len(FLOORS))})")
    def excess(size):
        runs = measured[size]["runs"]
        return runs["parmoden"]["peak"] - runs[FLOORS[0]]["peak"]

    # The C++ floor maps the same libraries in the same rounds, so the state of the page cache,
    # which moves how many of their pages a run maps, weighs on both peaks alike.
    growth = excess(largest) - excess(reference)
    in_turn_growth = (measured[largest]["runs"]["parmoden"]["peak"]
                      - measured[largest]["reference peak"])
    lines.append(f"- peak memory on the {human(measured[largest]['log'][0])} log within "
                 f"{TARGET_MEMORY_GROWTH_KIB} KiB of the {human(measured[reference]['log'][0])} "
                 f"log's, as parmoden's peak over the {FLOORS[0]}'s: {growth:+.0f} KiB "
                 f"({met(growth <= TARGET_MEMORY_GROWTH_KIB)}); parmoden's own peak against its "
                 f"peak on the {human(measured[reference]['log'][0])} log run in turn: "
                 f"{in_turn_growth:+.0f} KiB")
    return "\n".join(lines) + "\n"


def report(args, about, sizes, results, peak_disk):
    measured = results["measured"]
    smallest = human(measured[sizes[0]]["log"][0])
    calls = results["calls"].get(sizes[0], {})
    parts = [
        "# Benchmark results\n",
        f"Machine: {about['nproc']} processors, {about['cpu']}, Linux {about['kernel']}; "
        f"{about['date']}. Release build, linked dynamically as packaged. Two floors make the "
        "calls a run has to make and nothing else: the C++ floor (`bench/floor.cpp`) is linked as "
        "parmoden is and loads the same C++ runtime, the C floor (`bench/floor.c`) uses the C "
        "library alone, so what parmoden is from it holds the runtime's start-up too. Each log is "
        "run by the three programs in rounds, each once a round, forward and backward in turn, for "
        f"about {args.seconds:g} s or at least {args.repeat} rounds; times and peaks are medians; "
        "a ratio is the median of the rounds' ratios, with n (the rounds) and the least and the "
        "most of them beside it (user and system ratios only where the floor's median is at "
        f"least {LEAST_CPU_SECONDS} s; the kernel charges them by the clock tick, so they are "
        "spread wide; the instruction counts below, which callgrind gives the same every run, show "
        "where the program's own work goes, but the run's cost is its system calls, and the wall "
        f"time is what the targets judge); logs in "
        f"{args.tmpdir or tempfile.gettempdir()}, {peak_disk / (1 << 20):.0f} MiB of disk at "
        "most. Peak memory is the peak resident set (ru_maxrss, address space not randomised); "
        "most of it is pages of the shared libraries. Runs without `--exactly-once`, the run "
        "every mail run makes; with it a run makes the calls of its journal and record besides, "
        "which no floor makes.\n",
        "## Runs\n", results_table(sizes, measured),
        "## parmoden / floors\n", ratio_table(sizes, measured),
    ]
    if calls:
        own = results["own calls"]
        parts += [f"## System calls of a whole run on the {smallest} log (strace -c -f)\n",
                  calls_table(calls, own[sizes[0]]),
                  "Per log line (strace -c -f; from the first own call on, strace -f):\n",
                  calls_per_line_table(results["calls"], own, measured),
                  "### Each call that one program makes and the other does not (strace -f)\n",
                  f"On the {smallest} log; addresses, bytes and the process id left out. The "
                  f"start-up is every call before the program's first own call, the "
                  f"`{FIRST_OWN_CALL}...)` that sees whether standard input, output and error are "
                  "open: the loader's and the runtime's.\n",
                  extra_calls_section(results["traces"])]
    if results["profiles"]["parmoden"]:
        parts += ["## User-space instructions (callgrind)\n",
                  profile_section(results["profiles"], results["start-ups"], args.top)]
    if results["links"]:
        parts += ["## Ways of cutting the start-up\n",
                  "The same sources linked in other ways: `dynamic` (as packaged: `-z relro -z "
                  "now`), `lazy` (without `-z now`: symbols bound at their first call), "
                  "`as-needed` (`--as-needed`: no library that nothing of the program uses), "
                  "`pack-relative-relocs` (`-z pack-relative-relocs`: the relative relocations "
                  "packed), `static-runtime` (`-static-libstdc++ -static-libgcc`: the C++ runtime "
                  "in the program, the C library still shared) and `static` (`-static`: nothing "
                  "loaded at start). All programs run in turn; `vs dynamic` is the median of the "
                  "paired ratios to the same program linked dynamically, with their number and "
                  "the least and the most of them; imported symbols are the undefined dynamic "
                  "symbols (`nm -D --undefined-only`).\n",
                  links_section(args.links.split(","), results["links"], results["link logs"])]
    parts += ["## Targets\n", targets_section(sizes, measured, calls,
                                                 results.get("own calls", {}), results)]
    return "\n".join(parts)


# The event script's run, and its peer: a mawk script that makes the same bulletin bytes.
MAWK_SCRIPT = os.path.join(ROOT, "bench", "bulletin.awk")
EXACTLY_ONCE_SIZES = "4K,16,256"
# Each bulletin.awk a round's runs leave, checked against the plain run's with cmp.
EXACTLY_ONCE_RUNS = ("plain", "--exactly-once", "mawk")


def exactly_once_command(name):
    if name == "mawk":
        return shutil.which("mawk"), ["-f", MAWK_SCRIPT]
    return PROGRAMS["parmoden"], ([name] if name.startswith("--") else [])


def forget_last_run(directory):
    """So that each run under the option finds a new log: no record and no journal."""
    for name in ("PARMODEN.POS", "PARMODEN.POS.new", "bulletin.bbs-journal"):
        path = os.path.join(directory, name)
        if os.path.exists(path):
            os.remove(path)


def fsync_seconds(directory):
    """The seconds one run under the option spends in fsync (strace -T gives each call's time in
    the kernel), and the number of its calls."""
    forget_last_run(directory)
    reset_bulletin(directory)
    trace = os.path.join(directory, "fsync.txt")
    run_checked(["strace", "-f", "-T", "-e", "trace=fsync,fdatasync", "-o", trace,
                 PROGRAMS["parmoden"], "--exactly-once"], directory)
    with open(trace) as lines:
        times = [float(found.group(1)) for found in
                 (re.search(r"<([\d.]+)>\s*$", line) for line in lines) if found]
    os.remove(trace)
    return sum(times), len(times)


def measure_exactly_once(directory, rounds):
    """The plain run, the run under the option over a new log and the mawk script, in rounds in
    turn forward and backward, and a traced run that times the fsyncs of the round; the first
    round's bulletins are compared with cmp."""
    runs = {name: [] for name in EXACTLY_ONCE_RUNS}
    fsyncs = []
    for turn in range(rounds):
        fsyncs.append(fsync_seconds(directory))
        for name in in_turn(EXACTLY_ONCE_RUNS, turn):
            forget_last_run(directory)
            binary, arguments = exactly_once_command(name)
            runs[name].append(run_measured(binary, directory, arguments))
            if turn == 0:
                os.rename(os.path.join(directory, "bulletin.bbs"),
                          os.path.join(directory, f"bulletin.{name.strip('-')}"))
        if turn == 0:
            for name in EXACTLY_ONCE_RUNS[1:]:
                run_checked(["cmp", "bulletin.plain", f"bulletin.{name.strip('-')}"], directory)
            for name in EXACTLY_ONCE_RUNS:
                os.remove(os.path.join(directory, f"bulletin.{name.strip('-')}"))
    plain, once, mawk = (runs[name] for name in EXACTLY_ONCE_RUNS)

    def spread(ratios):
        return {"median": statistics.median(ratios), "min": min(ratios), "max": max(ratios),
                "n": len(ratios)}

    return {"medians": {name: medians_of(measured) for name, measured in runs.items()},
            "vs mawk": spread([mine["wall"] / theirs["wall"] for mine, theirs in zip(once, mawk)]),
            "vs plain and fsyncs": spread([mine["wall"] / (theirs["wall"] + fsync)
                                           for mine, theirs, (fsync, _) in
                                           zip(once, plain, fsyncs)]),
            "vs plain": spread([mine["wall"] / theirs["wall"] for mine, theirs in zip(once, plain)]),
            "fsync": statistics.median(fsync for fsync, _ in fsyncs),
            "fsyncs": max(count for _, count in fsyncs), "rounds": rounds}


def exactly_once_section(sizes, measured):
    lines = ["## `--exactly-once` against a mawk script\n",
             "The event script's run, `parmoden --exactly-once`, over a new log (no record, no "
             "journal), the plain run and `bench/bulletin.awk` under mawk, which makes the same "
             "bulletin bytes (checked with cmp), each once a round, forward and backward in turn. "
             "A ratio is the median of the rounds' ratios of wall times, with n and the least and "
             "the most beside it. `plain + fsyncs` adds to each round's plain run the time a run "
             "under the option traced with `strace -T` in the same round spent in fsync (the "
             "median of those times beside it).\n",
             "| log size | lines | n | plain s | --exactly-once s | mawk s | --exactly-once / mawk "
             "| --exactly-once / plain | fsyncs, s in them | --exactly-once / (plain + fsyncs) "
             "| peak KiB: plain, --exactly-once, mawk |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for size in sizes:
        figures = measured[size]
        runs = figures["medians"]
        log_bytes, log_lines = figures["log"]
        lines.append(
            f"| {human(log_bytes)} | {log_lines} | {figures['rounds']} "
            + "".join(f"| {runs[name]['wall']:.4f} " for name in EXACTLY_ONCE_RUNS)
            + f"| {ratio_cell(figures['vs mawk'])} | {ratio_cell(figures['vs plain'])} "
            f"| {figures['fsyncs']}, {figures['fsync']:.4f} "
            f"| {ratio_cell(figures['vs plain and fsyncs'])} | "
            + ", ".join(f"{runs[name]['peak']:.0f}" for name in EXACTLY_ONCE_RUNS) + " |")
    small, large = sizes[0], [size for size in sizes if size > sizes[0]]
    lines += ["", "Targets:", "",
              f"- at most the mawk script's wall time on the new "
              + " and ".join(human(measured[size]["log"][0]) for size in large) + " log: "
              + ", ".join(ratio_cell(measured[size]["vs mawk"]) for size in large)
              + f" ({met(all(measured[size]['vs mawk']['median'] <= 1 for size in large))})",
              f"- on the {human(measured[small]['log'][0])} log no more than a plain run and the "
              f"fsyncs: {ratio_cell(measured[small]['vs plain and fsyncs'])} "
              f"({met(measured[small]['vs plain and fsyncs']['median'] <= 1)})"]
    return "\n".join(lines) + "\n"


def run_exactly_once(args, work):
    require("mawk", "mawk")
    require("strace", "strace")
    sizes = sorted(parse_size(size) for size in args.exactly_once_sizes.split(","))
    measured = {}
    for size in sizes:
        directory, log = log_directory(work, f"once-{size}", size)
        rounds = MOST_ROUNDS if size < toss_log.LONGEST_LINE_FROM else (
            args.repeat if size >= LEAST_ROUNDS_FROM else 3 * args.repeat)
        print(f"--exactly-once on {human(size)} log, {rounds} rounds ...", file=sys.stderr)
        measured[size] = measure_exactly_once(directory, rounds)
        measured[size]["log"] = log
        os.remove(os.path.join(directory, "toss.log"))
    return exactly_once_section(sizes, measured)


def log_directory(work, name, size):
    """A directory with the configuration and a new log of about the size; the log's bytes and
    lines."""
    directory = os.path.join(work, name)
    os.mkdir(directory)
    write_config(directory)
    print(f"generating {human(size)} log ...", file=sys.stderr)
    return directory, toss_log.write_log(os.path.join(directory, "toss.log"), size)


def write_config(directory):
    with open(os.path.join(directory, "PARMODEN.CFG"), "w", newline="") as config:
        config.write(CONFIG)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="4K,1,16,256",
                        help="log sizes in MiB, or in KiB with a K behind (default 4K,1,16,256)")
    parser.add_argument("--repeat", type=int, default=3, help="fewest rounds of runs per log")
    parser.add_argument("--seconds", type=float, default=10,
                        help="about how long each log is run (default 10)")
    parser.add_argument("--profile-size",
                        help="the larger log that callgrind also runs on, one of --sizes "
                        "(default the largest; 0 for none)")
    parser.add_argument("--links", default=",".join(LINKS),
                        help="the links compared on the smallest and the reference log "
                        f"(default {','.join(LINKS)}; 'dynamic' alone for no comparison)")
    parser.add_argument("--tmpdir", help="where the temporary directory goes")
    parser.add_argument("--top", type=int, default=15, help="functions shown per profile")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--record", action="store_true", help="also write bench/RESULTS.md")
    parser.add_argument("--parmoden", help="measure this parmoden binary instead of the build's")
    parser.add_argument("--exactly-once-sizes", default=EXACTLY_ONCE_SIZES,
                        help="log sizes of the --exactly-once section, as --sizes "
                        f"(default {EXACTLY_ONCE_SIZES}; 0 for none)")
    parser.add_argument("--only-exactly-once", action="store_true",
                        help="measure the --exactly-once section alone; with --record it "
                        "replaces that section of bench/RESULTS.md")
    args = parser.parse_args()
    # Started in the background, the runner inherits Ctrl+C ignored and would hand that on to the
    # programs; they are measured as started from a terminal.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    links = args.links.split(",")
    if "dynamic" not in links or any(link not in LINKS for link in links):
        fail(f"--links names some of {', '.join(LINKS)}, dynamic among them")

    for tool, package in (("cmake", "cmake"), ("ninja", "ninja-build"), ("cmp", "diffutils"),
                          ("strip", "binutils")):
        require(tool, package)
    with_strace = optional_tool("strace", "strace", "system calls")
    with_valgrind = optional_tool("valgrind", "valgrind", "instructions per byte")
    for link in (["dynamic"] if args.only_exactly_once else links):
        build(link)
    if args.parmoden:
        PROGRAMS["parmoden"] = os.path.abspath(args.parmoden)
    if args.only_exactly_once:
        work = tempfile.mkdtemp(prefix="parmoden-bench-", dir=args.tmpdir)
        try:
            section = run_exactly_once(args, work)
        finally:
            shutil.rmtree(work)
        print(section)
        if args.record:
            record_section(section)
        return

    sizes = sorted(parse_size(size) for size in args.sizes.split(","))
    profile_size = max(sizes) if args.profile_size is None else (
        parse_size(args.profile_size) if args.profile_size != "0" else None)
    if profile_size is not None and profile_size not in sizes:
        fail(f"--profile-size {args.profile_size} is not one of --sizes {args.sizes}")
    reference = reference_size(sizes)
    work = tempfile.mkdtemp(prefix="parmoden-bench-", dir=args.tmpdir)
    results = {"measured": {}, "calls": {}, "own calls": {}, "traces": {}, "links": {},
               "link logs": [], "profiles": {name: {} for name in PROGRAMS}, "start-ups": {}}
    peak_disk = 0
    try:
        empty = os.path.join(work, "empty")
        os.mkdir(empty)
        write_config(empty)
        open(os.path.join(empty, "toss.log"), "wb").close()
        if with_valgrind:
            results["start-ups"] = {name: profile_instructions(binary, empty)
                                    for name, binary in PROGRAMS.items()}
        for size in sizes:
            directory, log = log_directory(work, f"{size}", size)
            rounds = rounds_for(directory, log[0], args.seconds, args.repeat)
            print(f"running on {human(size)} log, {rounds} rounds ...", file=sys.stderr)
            measured, disk = measure_size(directory, rounds,
                                          os.path.join(work, f"{min(size, reference)}"))
            measured["log"] = log
            results["measured"][size] = measured
            peak_disk = max(peak_disk, disk)
            if with_strace and size in (sizes[0], reference):
                results["calls"][size] = {name: count_system_calls(binary, directory)
                                          for name, binary in PROGRAMS.items()}
                results["own calls"][size] = {
                    name: counted_by_name(split_at_own_calls(
                        trace_calls(binary, directory, True))[1])
                    for name, binary in PROGRAMS.items()}
            if with_strace and size == sizes[0]:
                for title, exists in (("With the old bulletin", True),
                                      ("Without a bulletin", False)):
                    traced = {name: split_at_own_calls(trace_calls(binary, directory, exists))
                              for name, binary in PROGRAMS.items()}
                    results["traces"][title] = {
                        floor: {part: calls_only_in(traced["parmoden"][index],
                                                    traced[floor][index])
                                for index, part in enumerate(("start-up", "the run's own calls"))}
                        for floor in FLOORS}
            if with_valgrind and size in (sizes[0], profile_size):
                print(f"profiling on {human(size)} log ...", file=sys.stderr)
                for name, binary in PROGRAMS.items():
                    results["profiles"][name][log[0]] = profile_instructions(binary, directory)
            if size in (sizes[0], reference):
                results["link logs"].append((directory, log[0]))
            else:
                os.remove(os.path.join(directory, "toss.log"))
        if len(links) > 1:
            print(f"comparing the links {', '.join(links)} ...", file=sys.stderr)
            rounds = {log_bytes: LINK_ROUNDS if log_bytes < toss_log.LONGEST_LINE_FROM
                      else max(args.repeat, LINK_ROUNDS // 5)
                      for _, log_bytes in results["link logs"]}
            results["links"] = measure_links(links, results["link logs"], rounds,
                                             with_valgrind, with_strace)
    finally:
        if args.keep:
            print(f"kept {work}", file=sys.stderr)
        else:
            shutil.rmtree(work)

    text = report(args, machine(), sizes, results, peak_disk)
    if args.exactly_once_sizes != "0":
        work = tempfile.mkdtemp(prefix="parmoden-bench-", dir=args.tmpdir)
        try:
            text += "\n" + run_exactly_once(args, work)
        finally:
            shutil.rmtree(work)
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


def record_section(section):
    """Puts the --exactly-once section into bench/RESULTS.md in place of the one there, before the
    notes."""
    path = os.path.join(ROOT, "bench", "RESULTS.md")
    with open(path) as old:
        text = old.read()
    title = section.split("\n", 1)[0]
    notes = text.index("\n## Notes") + 1 if "\n## Notes" in text else len(text)
    if title in text:
        start = text.index(title)
        following = text.find("\n## ", start + len(title))
        end = following + 1 if following != -1 and following + 1 <= notes else notes
        text = text[:start] + text[end:]
        notes = text.index("\n## Notes") + 1 if "\n## Notes" in text else len(text)
    with open(path, "w") as results:
        results.write(text[:notes] + section + "\n" + text[notes:])


if __name__ == "__main__":
    main()
